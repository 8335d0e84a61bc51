// The measurement log: its rows' text, which files it takes, and how it
// ends when the disk fills or the folder goes.
#include "analysis/measurementlog.h"

#include "support/filebytes.h"
#include "support/actingasordinaryuser.h"
#include "support/ordinaryuser.h"
#include "support/smalldisk.h"
#include "support/waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using Values = QList<std::optional<double>>;
// Lets addColumn and QFETCH carry an optional; it has to stand at global scope, ahead of the first
// use as test data.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// values may be shorter than FigureCount: value(f) past the end gives an empty optional, so
// Values{} yields a sweep with every figure missing. Each gap also gets a reason, so a figure is
// either present or explained.
SweepFigures figuresOf(const Values &values)
{
    SweepFigures figures;
    for (int f = 0; f < FigureCount; ++f) {
        figures.values[std::size_t(f)] = values.value(f);
        if (!figures.values[std::size_t(f)])
            figures.missing[std::size_t(f)] = SweepFigures::Missing::NoWholeCycle;
    }
    return figures;
}

// A square's figures, as a sweep of the simulator's square reads.
SweepFigures squareFigures()
{
    // The first two agree with each other: 1000 / 6.4 = 156.25. The same figures go into the log
    // and into the expected rows, so a changed value shows up just in rowsOfARecording, where the
    // text is spelled out.
    return figuresOf({6.4, 156.25, 4.70588, 4.70588, 0, 2.35294, 3.32787, 50, 0.04, 0.04});
}

// A file that cannot be opened reads like an empty one, so tests that need to know whether it
// exists ask that separately.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Given in UTC, so the instant does not depend on the time zone that initTestCase sets later; the
// rows show it as 14:05:09.123+01:00.
const QDateTime Completed = QDateTime::fromString(QStringLiteral("2027-01-03T13:05:09.123Z"), Qt::ISODateWithMs);

// The rows the log writes for count sweeps of the square from Completed on,
// a tenth of a second apart, numbered from first.
QByteArray squareRows(int count, int first = 1)
{
    // Built with measurementLogRow, whose text the rows test pins down on its own; the file tests
    // therefore check which rows arrive, not their format over again.
    QByteArray rows;
    for (int i = 0; i < count; ++i)
        rows += measurementLogRow(Completed.addMSecs(100 * i), first + i, squareFigures());
    return rows;
}

} // namespace

// The first tests call the formatting functions alone; from openRules on, a MeasurementLog goes
// through open, append and close on a real path, and the file is compared byte for byte with the
// expected header and rows. A log that fails once open closes itself, keeps the cause in trouble
// and emits stopped with a message. Qt Test calls initTestCase before the others, and the times in
// the rows depend on the zone it sets.
class TestMeasurementLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void numbers_data();
    void numbers();
    void rows_data();
    void rows();
    void rowsOfARecording_data();
    void rowsOfARecording();

    void openRules_data();
    void openRules();
    void refusesWhatIsNoFile_data();
    void refusesWhatIsNoFile();
    void unreadableFile();
    void folderNotWritable();
    void rowsReachTheFileWithoutMoreSweeps();
    void closeWritesWhatIsHeld();

    void fullDiskStops_data();
    void fullDiskStops();
    void removedFolderStops();
};

void TestMeasurementLog::initTestCase()
{
    // Central European time without the time zone database: +01:00 in
    // winter, +02:00 in summer.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
}

// Six significant figures, trailing zeros after the point dropped, written out without an
// exponent. A value that is missing or not finite becomes an empty field.
void TestMeasurementLog::numbers_data()
{
    QTest::addColumn<std::optional<double>>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("frequency") << std::optional<double>(156.25) << QByteArray("156.25");
    QTest::newRow("period") << std::optional<double>(6.4) << QByteArray("6.4");
    QTest::newRow("six figures") << std::optional<double>(1000.0 / 24) << QByteArray("41.6667");
    QTest::newRow("a volt of 255 counts") << std::optional<double>(5.0 * 200 / 255) << QByteArray("3.92157");
    QTest::newRow("whole") << std::optional<double>(50) << QByteArray("50");
    QTest::newRow("zero") << std::optional<double>(0) << QByteArray("0");
    QTest::newRow("negative zero") << std::optional<double>(-0.0) << QByteArray("0");
    QTest::newRow("negative") << std::optional<double>(-2.5) << QByteArray("-2.5");
    QTest::newRow("sum that is not exact") << std::optional<double>(0.1 + 0.2) << QByteArray("0.3");
    QTest::newRow("tiny") << std::optional<double>(1.2345678e-7) << QByteArray("0.000000123457");
    QTest::newRow("tinier still") << std::optional<double>(3e-12) << QByteArray("0.000000000003");
    QTest::newRow("huge") << std::optional<double>(123456789) << QByteArray("123457000");
    QTest::newRow("huger") << std::optional<double>(2.5e20) << QByteArray("250000000000000000000");
    // Rounding carries through all the nines and adds a place: 999999.7 has six figures before the
    // point and comes out with seven digits.
    QTest::newRow("rounds up to a new figure") << std::optional<double>(999999.7) << QByteArray("1000000");
    QTest::newRow("rounds up below one") << std::optional<double>(0.09999996) << QByteArray("0.1");
    QTest::newRow("none") << std::optional<double>() << QByteArray();
    QTest::newRow("not a number") << std::optional<double>(NotANumber) << QByteArray();
    QTest::newRow("infinite") << std::optional<double>(std::numeric_limits<double>::infinity()) << QByteArray();
}

void TestMeasurementLog::numbers()
{
    QFETCH(std::optional<double>, value);
    QFETCH(QByteArray, text);
    QCOMPARE(measurementLogNumber(value), text);
    if (!text.isEmpty()) {
        // Read back it is the value to six figures.
        const double back = text.toDouble();
        // Half a unit in the sixth figure is at most 5e-6 of the value, the worst case being one
        // that starts 1.00000. For zero the limit is itself zero, and the text must read back
        // exactly.
        QVERIFY(std::abs(back - *value) <= std::abs(*value) * 5e-6);
        QVERIFY(!text.contains('e') && !text.contains('E'));
    }
}

void TestMeasurementLog::rows_data()
{
    QTest::addColumn<QDateTime>("completed");
    QTest::addColumn<qint64>("sweep");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QByteArray>("row");

    QTest::newRow("every figure, winter")
            << Completed << qint64(1) << Values{6.4, 156.25, 4.70588, 4.70588, 0, 2.35294, 3.32787, 50, 0.04, 0.04}
            << QByteArray("2027-01-03T14:05:09.123+01:00,1,6.4,156.25,4.70588,4.70588,0,2.35294,3.32787,50,0.04,"
                          "0.04\n");
    QTest::newRow("summer, whole seconds")
            << QDateTime::fromString(QStringLiteral("2027-07-01T12:00:00Z"), Qt::ISODate) << qint64(123456)
            << Values{41.6667, 24, 5, 5, 0, 2.5, 3.53553, 50, 0.0833333, 0.0833333}
            << QByteArray("2027-07-01T14:00:00.000+02:00,123456,41.6667,24,5,5,0,2.5,3.53553,50,0.0833333,"
                          "0.0833333\n");
    // 09:35:09.999 at -03:30 is 13:05:09.999 UTC, which the row gives in local time as
    // 14:05:09.999.
    QTest::newRow("a time given with another offset")
            << QDateTime::fromString(QStringLiteral("2027-01-03T09:35:09.999-03:30"), Qt::ISODateWithMs) << qint64(7)
            << Values{6.4, 156.25, 4.70588, 4.70588, 0, 2.35294, 3.32787, 50, 0.04, 0.04}
            << QByteArray("2027-01-03T14:05:09.999+01:00,7,6.4,156.25,4.70588,4.70588,0,2.35294,3.32787,50,0.04,"
                          "0.04\n");
    // An empty figure leaves its comma behind, so the later figures stay in their columns: the
    // first two and the last three are missing here.
    QTest::newRow("no whole cycle, no edges")
            << Completed << qint64(2)
            << Values{std::nullopt, std::nullopt, 0.0196078, 2.52941, 2.5098, 2.51961, 2.51962, std::nullopt,
                      std::nullopt, std::nullopt}
            << QByteArray("2027-01-03T14:05:09.123+01:00,2,,,0.0196078,2.52941,2.5098,2.51961,2.51962,,,\n");
    QTest::newRow("no samples") << Completed << qint64(3) << Values{}
                                << QByteArray("2027-01-03T14:05:09.123+01:00,3,,,,,,,,,,\n");
    QTest::newRow("tiny and huge")
            << Completed << qint64(4) << Values{1e-7, 1e7, 0.000012345678, 5, 0, 1, 1, 0.001, 1e-9, 123456789}
            << QByteArray("2027-01-03T14:05:09.123+01:00,4,0.0000001,10000000,0.0000123457,5,0,1,1,0.001,"
                          "0.000000001,123457000\n");
}

void TestMeasurementLog::rows()
{
    QFETCH(QDateTime, completed);
    QFETCH(qint64, sweep);
    QFETCH(Values, values);
    QFETCH(QByteArray, row);
    QCOMPARE(measurementLogRow(completed, sweep, figuresOf(values)), row);
    // As many fields as the header has.
    QCOMPARE(row.count(','), measurementLogHeader().count(','));
}

// The time is in seconds to three decimals and is not split into minutes or hours: 0.0064 becomes
// 0.006 and 3600.5 becomes 3600.500.
void TestMeasurementLog::rowsOfARecording_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QByteArray>("time");

    QTest::newRow("start") << 0.0 << QByteArray("0.000");
    QTest::newRow("a sweep in") << 0.0064 << QByteArray("0.006");
    QTest::newRow("rounded") << 12.3456 << QByteArray("12.346");
    QTest::newRow("an hour") << 3600.5 << QByteArray("3600.500");
}

void TestMeasurementLog::rowsOfARecording()
{
    QFETCH(double, seconds);
    QFETCH(QByteArray, time);
    QCOMPARE(measurementLogRowAt(seconds, 5, squareFigures()),
             time + ",5,6.4,156.25,4.70588,4.70588,0,2.35294,3.32787,50,0.04,0.04\n");
}

// For a file that is not empty the first line decides: it must be the header exactly, apart from a
// missing line end. after is what a taken file must hold in full; for a refused one it stays
// empty, and before is compared instead.
void TestMeasurementLog::openRules_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QByteArray>("after"); // with two sweeps appended, when taken

    const QByteArray header = measurementLogHeader();
    const QByteArray headerLine = header.chopped(1);
    QTest::newRow("new file") << false << QByteArray() << true << header + squareRows(2);
    QTest::newRow("empty file") << true << QByteArray() << true << header + squareRows(2);
    QTest::newRow("the header alone") << true << header << true << header + squareRows(2);
    QTest::newRow("the header without its line end") << true << headerLine << true << header + squareRows(2);
    // An earlier run's rows stay; the numbers start again at 1.
    QTest::newRow("rows already") << true << header + squareRows(3) << true
                                  << header + squareRows(3) + squareRows(2);
    // The fragment is kept and closed with a line end, so the new rows start on a line of their
    // own.
    QTest::newRow("a last row cut short") << true << header + squareRows(1) + "2027-01-03T14:05" << true
                                          << header + squareRows(1) + "2027-01-03T14:05\n" + squareRows(2);
    QTest::newRow("another CSV") << true << QByteArray("a,b\n1,2\n") << false << QByteArray();
    QTest::newRow("the header with a column more")
            << true << headerLine + ",note\n" + squareRows(1) << false << QByteArray();
    QTest::newRow("the header's start alone") << true << QByteArray("time,sweep,period_ms\n") << false << QByteArray();
    QTest::newRow("the header after a line") << true << "\n" + header << false << QByteArray();
    QTest::newRow("the header in capitals") << true << header.toUpper() << false << QByteArray();
    // The length is given because the text begins with a zero byte: without it the array would be
    // empty, and an empty file is taken.
    QTest::newRow("binary") << true << QByteArray("\x00\xff\x10\n", 4) << false << QByteArray();
}

void TestMeasurementLog::openRules()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(bool, taken);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    if (exists)
        QVERIFY(writeFile(path, before));
    // An hour back, so that a write to the refused file would show.
    const QDateTime modified = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Set after the contents are written, as writing would bring the time back to now; setFileTime
    // needs the file open.
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    MeasurementLog log;
    QString error = QStringLiteral("unset");
    QCOMPARE(log.open(path, &error), taken);
    QCOMPARE(log.isOpen(), taken);
    QCOMPARE(log.path(), path);
    if (!taken) {
        QCOMPARE(log.trouble(), MeasurementLog::Trouble::ForeignFile);
        QVERIFY2(error.contains(path) && error.contains(QLatin1String("header")), qPrintable(error));
        QCOMPARE(fileContents(path), before);
        QCOMPARE(QFileInfo(path).lastModified().toUTC(), modified);
        // Appending to a log refused does nothing either.
        log.append(Completed, squareFigures());
        QCOMPARE(fileContents(path), before);
        return;
    }
    QCOMPARE(error, QStringLiteral("unset"));
    log.append(Completed, squareFigures());
    log.append(Completed.addMSecs(100), squareFigures());
    // Counts the rows of this run alone: with three rows in the file already it is still 2.
    QCOMPARE(log.rowsWritten(), qint64(2));
    // Rows may still be held until now, so the file is compared after the close; the count
    // outlives it.
    log.close();
    QVERIFY(!log.isOpen());
    QCOMPARE(fileContents(path), after);
    QCOMPARE(log.rowsWritten(), qint64(2));
}

void TestMeasurementLog::refusesWhatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("folder") << QStringLiteral("folder");
    // Opened without waiting for a writer.
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("device") << QStringLiteral("device");
}

void TestMeasurementLog::refusesWhatIsNoFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("log.csv"));
    // Each kind stands at the very path the log is given, and what is there has to decide, not
    // whether it can be written: /dev/null would take the header and rows without an error and
    // keep nothing.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    else
        path = QStringLiteral("/dev/null");

    MeasurementLog log;
    QString error;
    QVERIFY(!log.open(path, &error));
    QCOMPARE(log.trouble(), MeasurementLog::Trouble::NotRegularFile);
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!log.isOpen());
}

void TestMeasurementLog::unreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    const QByteArray before = measurementLogHeader() + squareRows(1);
    QVERIFY(writeFile(path, before));
    // Folder and file are both handed to the ordinary user, so that the file's mode of 0 is the
    // one thing in the way: the refusal must come from opening it, not from reaching it.
    QVERIFY(handToOrdinaryUser(dir.path()));
    QVERIFY(handToOrdinaryUser(path));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);

    QString error;
    bool opened = false;
    {
        ActingAsOrdinaryUser user;
        QVERIFY(user.isActing());
        MeasurementLog log;
        opened = log.open(path, &error);
        if (!opened) {
            QCOMPARE(log.trouble(), MeasurementLog::Trouble::System);
            QCOMPARE(log.systemError(), EACCES);
        }
    }
    // Readable again before the checks, because a failing check returns at once and the contents
    // are compared below.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
    // The user cannot read it, so it is refused, untouched.
    QVERIFY(!opened);
    QVERIFY2(error.contains(path) && error.contains(QString::fromLocal8Bit(std::strerror(EACCES))),
             qPrintable(error));
    QCOMPARE(fileContents(path), before);

    // Root reads what the user cannot.
    if (ordinaryUserIsAnother()) {
        // Permission bits do not hold root back, so with mode 0 again the log opens and appends
        // after the row already there. When the tests run as the ordinary user itself, this second
        // case does not arise.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);
        MeasurementLog log;
        QVERIFY2(log.open(path, &error), qPrintable(error));
        log.append(Completed, squareFigures());
        log.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QCOMPARE(fileContents(path), before + squareRows(1));
    }
}

void TestMeasurementLog::folderNotWritable()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("closed"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(handToOrdinaryUser(dir.path()));
    QVERIFY(handToOrdinaryUser(folder));
    // Reading and searching stay allowed and writing does not: the path can be looked up, but
    // creating a file in the folder fails with EACCES.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = folder + QStringLiteral("/log.csv");

    QString error;
    bool opened = false;
    {
        ActingAsOrdinaryUser user;
        QVERIFY(user.isActing());
        MeasurementLog log;
        opened = log.open(path, &error);
    }
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(!opened);
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EACCES))), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

void TestMeasurementLog::rowsReachTheFileWithoutMoreSweeps()
{
    // However rare the sweeps, a row reaches the file without another one
    // or a close to push it out.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    MeasurementLog log;
    QString error;
    QVERIFY(log.open(path, &error));
    QCOMPARE(fileContents(path), measurementLogHeader());
    log.append(Completed, squareFigures());
    // The wait runs the event loop, which a write that has been put off may need; no further
    // append or close comes in between.
    QTRY_COMPARE_WITH_TIMEOUT(fileContents(path), measurementLogHeader() + squareRows(1), ConditionDeadlineMs);
    log.append(Completed.addMSecs(100), squareFigures());
    QTRY_COMPARE_WITH_TIMEOUT(fileContents(path), measurementLogHeader() + squareRows(2), ConditionDeadlineMs);
    QVERIFY(log.isOpen());
}

void TestMeasurementLog::closeWritesWhatIsHeld()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    {
        MeasurementLog log;
        QString error;
        QVERIFY(log.open(path, &error));
        for (int i = 0; i < 3; ++i)
            log.append(Completed.addMSecs(100 * i), squareFigures());
        log.close();
        QCOMPARE(fileContents(path), measurementLogHeader() + squareRows(3));
        // Open again, and left to the destructor.
        QVERIFY(log.open(path, &error));
        // Numbering starts again at 1 with the second open, so the expected end is squareRows(1)
        // and not a row numbered 4.
        log.append(Completed, squareFigures());
    }
    QCOMPARE(fileContents(path), measurementLogHeader() + squareRows(3) + squareRows(1));
}

void TestMeasurementLog::fullDiskStops_data()
{
    QTest::addColumn<int>("freeBytes"); // -1: not filled; -2: full before the log opens
    QTest::addColumn<int>("rows");      // appended at once
    QTest::addColumn<bool>("asUser");

    // Where the ordinary user is another than the one running the tests, each case comes twice,
    // once as either. Where they are the same, the root rows are left out and the others are named
    // after the user running the tests.
    for (const bool asUser : {false, true}) {
        const char *who = asUser ? ", as an ordinary user" : ", as root";
        if (asUser && !ordinaryUserIsAnother())
            who = ", as the user running the tests";
        if (!asUser && !ordinaryUserIsAnother())
            continue;
        // No room for the header: refused, and no file made.
        QTest::addRow("no room from the start%s", who) << -2 << 5 << asUser;
        // The write gets only some of a row out: cut back to the last whole one.
        QTest::addRow("room for some rows%s", who) << 4096 << 200 << asUser;
        // The disk fills while the rows are written as they come, past what is held.
        QTest::addRow("filling during a burst%s", who) << -1 << 2000 << asUser;
    }
}

void TestMeasurementLog::fullDiskStops()
{
    QFETCH(int, freeBytes);
    QFETCH(int, rows);
    QFETCH(bool, asUser);

    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(QStringLiteral("no tmpfs to fill: ") + disk.errorText()));
    const QString path = disk.filePath(QStringLiteral("log.csv"));
    const QByteArray header = measurementLogHeader();
    // Declared after disk and before log: destruction runs in reverse, so the log goes first, then
    // the acting as another user ends, and the disk goes last. It stays empty for the root rows.
    std::optional<ActingAsOrdinaryUser> user;
    if (asUser) {
        user.emplace();
        QVERIFY(user->isActing());
    }
    MeasurementLog log;
    QSignalSpy stopped(&log, &MeasurementLog::stopped);
    QString error;
    if (freeBytes == -2) {
        QVERIFY(disk.fill());
        QVERIFY(!log.open(path, &error));
        QCOMPARE(log.systemError(), ENOSPC);
        QVERIFY2(error.contains(path) && error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(error));
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    QVERIFY2(log.open(path, &error), qPrintable(error));
    // Filled after open, so the header is already on the disk; 4,096 bytes are room for some 45
    // rows of about 90 bytes, far fewer than the 200 appended.
    if (freeBytes >= 0)
        QVERIFY(disk.fill(freeBytes));

    // Ends early when the log closes itself during the appends. 2,000 rows come to about 185 kB,
    // which has to be more than the disk holds for the unfilled case to end in a stop.
    for (int i = 0; i < rows && log.isOpen(); ++i)
        log.append(Completed.addMSecs(100 * i), squareFigures());
    // The stop may come in an append or later from the event loop, so the signal is waited for
    // before trouble and systemError are read.
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, ConditionDeadlineMs);
    QVERIFY(!log.isOpen());
    QCOMPARE(log.trouble(), MeasurementLog::Trouble::System);
    QCOMPARE(log.systemError(), ENOSPC);
    const QString reason = stopped.first().first().toString();
    QVERIFY2(reason.contains(path) && reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
             qPrintable(reason));

    // What was written stays: the header and the first rows, whole.
    const QByteArray onDisk = fileContents(path);
    QVERIFY(onDisk.startsWith(header));
    QVERIFY(onDisk.endsWith('\n'));
    // One line is the header. Building the expected contents from the count shows that no row is
    // broken, skipped or repeated, whatever the number that fitted.
    const qint64 kept = onDisk.count('\n') - 1;
    QCOMPARE(onDisk, header + squareRows(int(kept)));
    QCOMPARE(log.rowsWritten(), kept);
    QVERIFY(kept > 0 && kept < rows);

    // Nothing is written after the stop, and it is said once.
    log.append(Completed, squareFigures());
    log.close();
    // A second signal still waiting in the event queue would arrive here, before the count is
    // checked.
    QVERIFY(eventLoopRoundTrip());
    QCOMPARE(fileContents(path), onDisk);
    QCOMPARE(stopped.size(), 1);
}

void TestMeasurementLog::removedFolderStops()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/log.csv");
    MeasurementLog log;
    QSignalSpy stopped(&log, &MeasurementLog::stopped);
    QString error;
    QVERIFY(log.open(path, &error));
    // One row is written and closed first, so the file has contents; the second open counts from 0
    // again, which the check on rowsWritten below relies on.
    log.append(Completed, squareFigures());
    log.close();
    QVERIFY(log.open(path, &error));
    // On a Unix system a file deleted while open still takes writes without an error, so the log
    // has to notice the loss by itself, and it reports FileRemoved, not a system error.
    QVERIFY(QDir(folder).removeRecursively());
    log.append(Completed, squareFigures());
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, ConditionDeadlineMs);
    QVERIFY(!log.isOpen());
    QCOMPARE(log.trouble(), MeasurementLog::Trouble::FileRemoved);
    QCOMPARE(log.rowsWritten(), qint64(0));
    QVERIFY2(stopped.first().first().toString().contains(path), qPrintable(stopped.first().first().toString()));
    // Nothing made the folder again.
    QVERIFY(!QFileInfo::exists(folder));
}

// Gives the tests a QCoreApplication without a GUI, as the waits need its event loop.
QTEST_GUILESS_MAIN(TestMeasurementLog)
#include "tst_measurementlog.moc"
