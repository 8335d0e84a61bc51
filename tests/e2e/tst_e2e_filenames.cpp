// Files named on the command line are the files used, byte for byte, as
// the port is: the real program records to and opens a name that is not
// UTF-8 as given, two such names stay two files, and a refusal names the
// file as given. The names reach the program through the shell, since
// QProcess passes only text.

#include "e2e/e2efeatures.h"

#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace e2e;

namespace {

// The names in a folder as the system has them (QDir would decode them).
QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray readWhole(const QByteArray &path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

bool writeWhole(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

qint64 sizeOf(const QByteArray &path)
{
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 ? qint64(status.st_size) : -1;
}

// The program with these arguments, each one's bytes written by the
// shell's printf from octal escapes.
std::unique_ptr<Program> startWithBytes(const XSession &x, const QList<QByteArray> &arguments,
                                        const QProcessEnvironment &env)
{
    QString script = QStringLiteral("exec \"$0\"");
    for (const QByteArray &argument : arguments) {
        QString escaped;
        for (const char c : argument)
            escaped += QStringLiteral("\\%1").arg(uint(quint8(c)), 3, 8, QLatin1Char('0'));
        script += QStringLiteral(" \"$(printf '%1')\"").arg(escaped);
    }
    return std::make_unique<Program>(x, QStringLiteral("/bin/sh"),
                                     QStringList{QStringLiteral("-c"), script, buildPath(QStringLiteral("quorvel"))},
                                     env);
}

// What a device sends in the nth run: bytes no other run sends.
QByteArray runBytes(int run)
{
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes.append(char(quint8(40 + run * 60 + (i % 50))));
    return bytes;
}

} // namespace

class TestE2eFileNames : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordsUnderTheNamesGiven_data();
    void recordsUnderTheNamesGiven();
    void opensTheNameGiven();
    void refusalsNameTheFileAsGiven_data();
    void refusalsNameTheFileAsGiven();

private:
    QProcessEnvironment environment() const;
    QByteArray inFolder(const QByteArray &name) const { return QFile::encodeName(m_dir->path()) + '/' + name; }

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_program;
};

namespace {

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

// A folder and all in it, whatever the bytes of their names.
void removeTree(const QByteArray &path)
{
    ::nftw(path.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

void TestE2eFileNames::init()
{
    startCase(m_x, m_dir);
}

void TestE2eFileNames::cleanup()
{
    if (m_x)
        keepScreenOnFailure(*m_x);
    m_program.reset();
    m_x.reset();
    // QTemporaryDir cannot remove a name that is not UTF-8: the folder goes
    // by its bytes.
    if (m_dir) {
        m_dir->setAutoRemove(false);
        removeTree(QFile::encodeName(m_dir->path()));
    }
    m_dir.reset();
}

QProcessEnvironment TestE2eFileNames::environment() const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    return env;
}

void TestE2eFileNames::recordsUnderTheNamesGiven_data()
{
    QTest::addColumn<QList<QByteArray>>("names"); // one run each, in a folder of their own

    QTest::newRow("a name not in UTF-8") << QList<QByteArray>{"rec\xff.raw"};
    QTest::newRow("two names apart by such a byte") << QList<QByteArray>{"rec\xff.raw", "rec\xfe.raw"};
    QTest::newRow("Latin-1") << QList<QByteArray>{"r\xe9sum\xe9.raw"};
    QTest::newRow("UTF-8") << QList<QByteArray>{"\xe8\xae\xb0\xe5\xbd\x95.raw"};
}

void TestE2eFileNames::recordsUnderTheNamesGiven()
{
    QFETCH(QList<QByteArray>, names);

    LinkedDevice device(*m_dir, QStringLiteral("dev"));
    QVERIFY(device.isValid());
    const QByteArray folder = inFolder("recordings");
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    for (int run = 0; run < names.size(); ++run) {
        const QByteArray path = folder + '/' + names[run];
        m_program = startWithBytes(*m_x, {"--port", QFile::encodeName(device.path()), "--record", path},
                                   environment());
        QVERIFY(waitUntil([&] { return !m_program->running() || mainWindowInPlace(*m_x); }, 20000));
        QVERIFY2(m_program->running(), qPrintable(m_program->errors()));
        QVERIFY(m_x->click(command2));
        QCOMPARE(device.read(1), QByteArray("d"));
        QVERIFY(m_x->click(command1));
        QCOMPARE(device.read(1), QByteArray("o"));
        const QByteArray bytes = runBytes(run);
        QVERIFY(writeWithin(device.pty(), bytes, 10000));
        // Written out within a second of arriving, under the name given.
        QVERIFY2(waitUntil([&] { return sizeOf(path) == bytes.size(); }, 20000),
                 qPrintable(QStringLiteral("%1 bytes under the name").arg(sizeOf(path))));
        QVERIFY(m_x->click(command2));
        QCOMPARE(device.read(1), QByteArray("d"));
        QVERIFY(m_x->click(command3));
        QVERIFY(waitUntil([&] { return !m_program->running(); }, 20000));
        QVERIFY(m_program->exitedWith(0));
        QCOMPARE(readWhole(path), bytes);
    }
    // Those files and no other, each with its own run's bytes.
    QList<QByteArray> expected = names;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(namesIn(folder), expected);
    for (int run = 0; run < names.size(); ++run)
        QCOMPARE(readWhole(folder + '/' + names[run]), runBytes(run));
}

void TestE2eFileNames::opensTheNameGiven()
{
    // The recording under a name that is not UTF-8, beside the file its
    // name would become as text.
    const QByteArray path = inFolder("rec\xff.raw");
    QVERIFY(writeWhole(path, runBytes(2)));
    QVERIFY(writeWhole(inFolder("rec\xef\xbf\xbd.raw"), QByteArray(400, char(128))));
    m_program = startWithBytes(*m_x, {"--open", path}, environment());
    QVERIFY2(waitUntil([&] { return !m_program->running()
                                    || m_x->windows(QStringLiteral("^300 — rec.*\\.raw$")).size() == 1; }, 20000),
             qPrintable(m_program->errors()));
    QVERIFY(m_program->running());
    // Its first screen: the ramps of its bytes, not the other file's level.
    QVERIFY(waitUntil([&] {
        const ColourPixels trace(m_x->plotImage(), Red);
        return trace.count() > 0 && trace.maxRow() - trace.minRow() > 20;
    }, 20000));
    QVERIFY(m_x->click(command3));
    QVERIFY(waitUntil([&] { return !m_program->running(); }, 20000));
    QVERIFY(m_program->exitedWith(0));
}

void TestE2eFileNames::refusalsNameTheFileAsGiven_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<QByteArray>("name");  // in the test's folder
    QTest::addColumn<QByteArray>("present"); // another file made there first, or none
    QTest::addColumn<QByteArray>("reason");

    QTest::newRow("--open, no such file") << QByteArray("--open") << QByteArray("rec\xff.raw") << QByteArray()
                                          << QByteArray("No such file or directory");
    // Taken as text, the name would be this file's.
    QTest::newRow("--open, its name as text is another file's")
            << QByteArray("--open") << QByteArray("rec\xff.raw") << QByteArray("rec\xef\xbf\xbd.raw")
            << QByteArray("No such file or directory");
    QTest::newRow("--record, into no folder") << QByteArray("--record") << QByteArray("gone\xff/rec.raw")
                                              << QByteArray() << QByteArray("No such file or directory");
    QTest::newRow("--record, a folder") << QByteArray("--record") << QByteArray("rec\xff.raw")
                                        << QByteArray("rec\xff.raw/") << QByteArray("Not a regular file");
}

void TestE2eFileNames::refusalsNameTheFileAsGiven()
{
    QFETCH(QByteArray, option);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, present);
    QFETCH(QByteArray, reason);

    if (present.endsWith('/'))
        QCOMPARE(::mkdir(inFolder(present).constData(), 0755), 0);
    else if (!present.isEmpty())
        QVERIFY(writeWhole(inFolder(present), runBytes(1)));
    const QList<QByteArray> before = namesIn(QFile::encodeName(m_dir->path()));
    const QByteArray path = inFolder(name);
    m_program = startWithBytes(*m_x, {option, path}, environment());
    QVERIFY(waitUntil([&] { return !m_program->running(); }, 20000));
    QVERIFY(m_program->exitedWith(1));
    const QByteArray said = option == "--open" ? QByteArray("cannot open ") : QByteArray("cannot record to ");
    QCOMPARE(m_program->process().readAllStandardError(), "quorvel: " + said + path + ": " + reason + '\n');
    QVERIFY(visibleWindows(*m_x).isEmpty());
    // Nothing made, nothing else touched.
    QCOMPARE(namesIn(QFile::encodeName(m_dir->path())), before);
    if (!present.isEmpty() && !present.endsWith('/'))
        QCOMPARE(readWhole(inFolder(present)), runBytes(1));
}

QTEST_MAIN(TestE2eFileNames)
#include "tst_e2e_filenames.moc"
