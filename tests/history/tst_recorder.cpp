// The recording's file: only a regular file is taken, never waiting on a
// FIFO or touching a device, and on a disk that fills, every byte that did
// not reach the file is counted.

#include "history/recorder.h"
#include "support/smalldisk.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// A reader of a FIFO that never blocks and holds the FIFO open.
struct FifoReader
{
    explicit FifoReader(const QString &path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~FifoReader()
    {
        if (fd >= 0)
            ::close(fd);
    }
    QByteArray available() const
    {
        char bytes[4096];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        return n > 0 ? QByteArray(bytes, n) : QByteArray();
    }
    int fd = -1;
};

} // namespace

class TestRecorder : public QObject
{
    Q_OBJECT

private slots:
    void takesARegularFile_data();
    void takesARegularFile();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();
    void countsWhatAFullDiskDidNotTake_data();
    void countsWhatAFullDiskDidNotTake();
};

void TestRecorder::takesARegularFile_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file yet
    QTest::addColumn<bool>("throughLink");

    QTest::newRow("a new file") << QByteArray() << false;
    QTest::newRow("an existing file, appended to") << QByteArray("kept\n") << false;
    QTest::newRow("a link to a file") << QByteArray("kept\n") << true;
}

void TestRecorder::takesARegularFile()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, throughLink);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rec.bin"));
    if (!before.isNull()) {
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        QCOMPARE(existing.write(before), before.size());
    }
    QString path = file;
    if (throughLink) {
        path = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(file, path));
    }
    Recorder recorder;
    QVERIFY2(recorder.open(path), qPrintable(recorder.errorText()));
    QVERIFY(recorder.isOpen());
    const QByteArray bytes = pattern(3000);
    QVERIFY(recorder.append(bytes.left(1000)));
    QVERIFY(recorder.hasUnwritten());
    QVERIFY(recorder.append(bytes.mid(1000)));
    QVERIFY(recorder.flush());
    QVERIFY(!recorder.hasUnwritten());
    QCOMPARE(fileContents(file), before + bytes);
    QCOMPARE(recorder.lostBytes(), 0);
}

void TestRecorder::refusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");

    // Opening a FIFO for writing waits for a reader, and its reader can stop
    // or go: a FIFO is refused whether or not one reads.
    QTest::newRow("a FIFO, no reader") << QStringLiteral("fifo");
    QTest::newRow("a FIFO with a reader") << QStringLiteral("fifo read");
    QTest::newRow("a link to a FIFO") << QStringLiteral("fifo link");
    QTest::newRow("a device") << QStringLiteral("device");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void TestRecorder::refusesWhatIsNotARegularFile()
{
    QFETCH(QString, kind);

    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    FifoReader reader(kind == QLatin1String("fifo read") ? fifo : QString());
    QString path = fifo;
    if (kind == QLatin1String("fifo link")) {
        path = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/null");
    } else if (kind == QLatin1String("folder")) {
        path = dir.path();
    }

    Recorder recorder;
    QVERIFY(!recorder.open(path));
    QVERIFY(!recorder.isOpen());
    QCOMPARE(recorder.path(), path);
    QCOMPARE(recorder.errorText(), QStringLiteral("Not a regular file"));
    // Nothing goes anywhere, and nothing counts as lost: nothing was recorded.
    QVERIFY(recorder.append(QByteArray(100, 'x')));
    QVERIFY(!recorder.flush());
    QCOMPARE(recorder.lostBytes(), 0);
    if (reader.fd >= 0)
        QCOMPARE(reader.available(), QByteArray());
    // What was there is as it was.
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    QVERIFY(S_ISFIFO(status.st_mode));
    QVERIFY(!QFileInfo(path).isFile());
}

void TestRecorder::countsWhatAFullDiskDidNotTake_data()
{
    QTest::addColumn<bool>("fullBefore"); // else the disk fills during the write
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("piece"); // given in pieces of this many, as a line delivers them

    QTest::newRow("full disk, a few bytes") << true << 40 << 40;
    QTest::newRow("the disk fills during a flush") << false << 100 * 1024 << 750;
    // Past what is held, the write comes from the append itself.
    QTest::newRow("the disk fills during a burst") << false << 3 * 512 * 1024 << 750;
}

void TestRecorder::countsWhatAFullDiskDidNotTake()
{
    QFETCH(bool, fullBefore);
    QFETCH(int, bytes);
    QFETCH(int, piece);

    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.errorText()));
    const QString path = disk.filePath(QStringLiteral("rec.bin"));
    Recorder recorder;
    QVERIFY(recorder.open(path));
    if (fullBefore)
        QVERIFY(disk.fill());

    const QByteArray given = pattern(bytes);
    bool failedWhileGiving = false;
    for (qsizetype at = 0; at < given.size(); at += piece) {
        if (!recorder.append(given.mid(at, piece))) {
            // Said once: the later pieces are only counted.
            QVERIFY(!failedWhileGiving);
            failedWhileGiving = true;
        }
    }
    const bool burst = bytes > (1 << 20);
    QCOMPARE(failedWhileGiving, burst);
    if (!burst)
        QVERIFY(!recorder.flush());
    QVERIFY(!recorder.isOpen());
    QCOMPARE(recorder.errorText(), qt_error_string(ENOSPC));

    // What the file holds is the start of what was given, the rest counted.
    const QByteArray onDisk = fileContents(path);
    QCOMPARE(onDisk, given.left(onDisk.size()));
    QCOMPARE(recorder.lostBytes(), qint64(given.size() - onDisk.size()));
    if (fullBefore)
        QCOMPARE(onDisk.size(), 0);
    else
        QVERIFY(onDisk.size() > 0);

    // Bytes after the failure are lost as well; nothing more is written.
    QVERIFY(recorder.append(QByteArray(500, 'y')));
    QVERIFY(!recorder.flush());
    QCOMPARE(recorder.lostBytes(), qint64(given.size() - onDisk.size() + 500));
    QCOMPARE(fileContents(path).size(), onDisk.size());
}

QTEST_GUILESS_MAIN(TestRecorder)
#include "tst_recorder.moc"
