// The window's texts and their English translation, over every text there
// is: each Chinese text in captions.h (read from the source, so a text added
// there without its translation fails here) has an English one with the
// same placeholders; no window source outside captions.h spells a Chinese
// text of its own; the English captions fit their controls at the font the
// window fits them with, which is no smaller than for Chinese, and no control
// moves or resizes for them; the
// reasons the system gives are worded in the window's language, an unknown
// one by its number and the C library's text.
#include "window/formfixture.h"
#include "window/captionfit.h"
#include "window/captions.h"
#include "window/reasons.h"
#include "app/translations.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <cstring>

Q_DECLARE_METATYPE(Failure)

namespace {

QString sourceFile(const QString &relative)
{
    return QStringLiteral(QUORVEL_SOURCE_DIR "/") + relative;
}

bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x3000 && c.unicode() <= 0x9fff)
            return true;
        if (c.unicode() >= 0xff00 && c.unicode() <= 0xffef)
            return true;
    }
    return false;
}

// The %1, %2 ... a text takes, in order of number.
QStringList placeholders(const QString &text)
{
    QStringList found;
    static const QRegularExpression number(QStringLiteral("%(\\d)"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    found.sort();
    return found;
}

// A C++ string literal's text: the escapes captions.h uses.
QString unescaped(const QString &literal)
{
    QString text = literal;
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\\\""), QLatin1String("\""));
    text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return text;
}

struct Declared
{
    QString name;
    QString text;
    bool marked = false; // inside QT_TRANSLATE_NOOP("quorvel", ...)
};

// Every constant captions.h declares, with its text.
QList<Declared> declaredTexts()
{
    QFile file(sourceFile(QStringLiteral("src/window/captions.h")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString source = QString::fromUtf8(file.readAll());
    static const QRegularExpression declaration(
            QStringLiteral("inline\\s+constexpr\\s+char\\s+(\\w+)\\[\\]\\s*=\\s*(.*?);"),
            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QList<Declared> found;
    QString space;
    static const QRegularExpression namespaces(QStringLiteral("namespace\\s+(\\w+)\\s*\\{"));
    for (auto it = declaration.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The namespace the constant is in: the last one opened before it.
        for (auto n = namespaces.globalMatch(source.left(m.capturedStart())); n.hasNext();)
            space = n.next().captured(1);
        Declared d;
        d.name = space + QStringLiteral("::") + m.captured(1);
        QString value = m.captured(2).trimmed();
        d.marked = value.startsWith(QLatin1String("QT_TRANSLATE_NOOP(\"quorvel\","));
        if (d.marked)
            value = value.mid(value.indexOf(QLatin1Char(',')) + 1);
        for (auto l = literal.globalMatch(value); l.hasNext();)
            d.text += unescaped(l.next().captured(1));
        found << d;
    }
    return found;
}

// The window's controls by name, with their geometry.
QMap<QString, QRect> geometries(const QWidget &window)
{
    QMap<QString, QRect> found;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            found.insert(w->objectName(), w->geometry());
    }
    return found;
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void everyTextHasItsEnglish_data();
    void everyTextHasItsEnglish();
    void noChineseTextOutsideCaptions();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void controlsStayWhereTheyAre();
    void systemReasons_data();
    void systemReasons();
    void ownReasons_data();
    void ownReasons();
    void savingReasonsFromQt();
};

void TestTranslation::everyTextHasItsEnglish_data()
{
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<bool>("marked");

    const QList<Declared> texts = declaredTexts();
    QVERIFY2(texts.size() > 50, "captions.h was not read");
    for (const Declared &d : texts) {
        // The names and figures the window shows as they are ("300",
        // "Quorvel", "S", "0ms,0V") are no language's.
        if (hasChinese(d.text))
            QTest::newRow(qPrintable(d.name)) << d.text << d.marked;
    }
}

void TestTranslation::everyTextHasItsEnglish()
{
    QFETCH(QString, chinese);
    QFETCH(bool, marked);

    QVERIFY2(marked, "not marked with QT_TRANSLATE_NOOP(\"quorvel\", ...): lupdate does not see it");
    const QByteArray source = chinese.toUtf8();
    // The Chinese is the text itself, without a translation.
    QCOMPARE(text(source.constData()), chinese);

    const WindowLanguage english(Language::English);
    QCOMPARE(english.language(), Language::English);
    const QString translated = text(source.constData());
    QVERIFY2(translated != chinese, "no English in translations/quorvel_en.ts (update_translations, then translate)");
    QVERIFY2(!translated.trimmed().isEmpty(), "the English is empty");
    QVERIFY2(!hasChinese(translated), qPrintable(translated));
    QCOMPARE(placeholders(translated), placeholders(chinese));
}

void TestTranslation::noChineseTextOutsideCaptions()
{
    // The window's texts all live in captions.h, and the layers below the
    // window hand over what failed rather than words. Two files keep
    // Chinese of their own: the command line's help, the terminal's
    // English naming the button by its caption, and acquisition's wording
    // of lock failures for the command line and a window naming no language.
    const QStringList own{QStringLiteral("window/captions.h"), QStringLiteral("app/commandline.cpp"),
                          QStringLiteral("acquisition/failure.cpp")};
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList found;
    int read = 0;
    for (const QString &folder : {QStringLiteral("app"), QStringLiteral("window"), QStringLiteral("display"),
                                  QStringLiteral("acquisition"), QStringLiteral("devices"), QStringLiteral("history"),
                                  QStringLiteral("analysis"), QStringLiteral("common")}) {
        const QDir dir(sourceFile(QStringLiteral("src/") + folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files)) {
            if (own.contains(folder + QLatin1Char('/') + name))
                continue;
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++read;
            int lineNumber = 0;
            for (const QByteArray &line : file.readAll().split('\n')) {
                ++lineNumber;
                QString code = QString::fromUtf8(line);
                const qsizetype comment = code.indexOf(QLatin1String("//"));
                if (comment >= 0)
                    code.truncate(comment);
                for (auto l = literal.globalMatch(code); l.hasNext();) {
                    if (hasChinese(l.next().captured(1)))
                        found << QStringLiteral("%1/%2:%3").arg(folder, name).arg(lineNumber);
                }
            }
        }
    }
    QVERIFY(read > 40);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String(", "))));

    // In captions.h every Chinese literal is inside QT_TRANSLATE_NOOP, a
    // declaration of another form too (lupdate and the table above would
    // miss it).
    QFile captions(sourceFile(QStringLiteral("src/window/captions.h")));
    QVERIFY(captions.open(QIODevice::ReadOnly));
    bool inMark = false;
    int lineNumber = 0;
    QStringList unmarked;
    for (const QByteArray &line : captions.readAll().split('\n')) {
        ++lineNumber;
        QString code = QString::fromUtf8(line);
        const qsizetype comment = code.indexOf(QLatin1String("//"));
        if (comment >= 0)
            code.truncate(comment);
        const bool opensMark = code.contains(QLatin1String("QT_TRANSLATE_NOOP(\"quorvel\","));
        bool chinese = false;
        for (auto l = literal.globalMatch(code); l.hasNext();)
            chinese = chinese || hasChinese(l.next().captured(1));
        if (chinese && !opensMark && !inMark)
            unmarked << QString::number(lineNumber);
        if (opensMark)
            inMark = true;
        if (code.contains(QLatin1String(");")))
            inMark = false;
    }
    QVERIFY2(unmarked.isEmpty(), qPrintable(QStringLiteral("captions.h, unmarked on lines ") + unmarked.join(QLatin1String(", "))));
}

void TestTranslation::captionsFitTheirControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");

    // The captions the window shows on its controls, each one at some time.
    QTest::newRow("Command1 start") << "Command1" << text(caption::StartSampling) << "Start";
    QTest::newRow("Command1 stop") << "Command1" << text(caption::StopSampling) << "Stop";
    QTest::newRow("Command2 connect") << "Command2" << text(caption::Connect) << "Connect";
    QTest::newRow("Command2 disconnect") << "Command2" << text(caption::Disconnect) << "Disconnect";
    QTest::newRow("Command4") << "Command4" << text(caption::Clear) << "Clear";
    QTest::newRow("Command3") << "Command3" << text(caption::Exit) << "Exit";
    QTest::newRow("Label4") << "Label4" << text(caption::ReadoutLabel) << "Cursor";
}

void TestTranslation::captionsFitTheirControls()
{
    QFETCH(QString, control);
    QFETCH(QString, chinese);
    QFETCH(QString, english);

    const QByteArray source = chinese.toUtf8();
    for (const Language language : {Language::Unnamed, Language::English}) {
        const WindowLanguage installed(language);
        Form1 form;
        const QWidget *shown = form.findChild<QWidget *>(control);
        QVERIFY(shown);
        const QString caption = text(source.constData());
        QCOMPARE(caption, language == Language::English ? english : chinese);
        const int needed = captionWidth(*shown, caption, shown->font());
        QVERIFY2(needed <= shown->width(), qPrintable(QStringLiteral("%1 needs %2 px of %3 at %4 pt")
                                                              .arg(caption).arg(needed).arg(shown->width())
                                                              .arg(shown->font().pointSizeF())));
        qInfo("%s: %s, %d of %d px at %.1f pt", qPrintable(control), qPrintable(caption), needed, shown->width(),
              shown->font().pointSizeF());
    }
}

void TestTranslation::controlsStayWhereTheyAre()
{
    QMap<QString, QRect> chinese;
    qreal chineseSize = 0;
    {
        Form1 form;
        chinese = geometries(form);
        chineseSize = form.font().pointSizeF();
    }
    const WindowLanguage english(Language::English);
    Form1 form;
    QVERIFY(chinese.size() >= 23);
    QCOMPARE(geometries(form), chinese);
    // Short enough that the fitting needs no smaller font than for Chinese.
    QCOMPARE(form.font().pointSizeF(), chineseSize);
    // The English one is in English.
    QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("Command2"))->text(), QStringLiteral("Connect"));
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label4"))->text(), QStringLiteral("Cursor"));
}

void TestTranslation::systemReasons_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");

    QTest::newRow("ENOENT") << ENOENT << "没有该文件或目录" << "No such file or directory";
    QTest::newRow("EACCES") << EACCES << "权限不足" << "Permission denied";
    QTest::newRow("EBUSY") << EBUSY << "设备忙" << "Device or resource busy";
    QTest::newRow("ENODEV") << ENODEV << "没有该设备" << "No such device";
    QTest::newRow("ENXIO") << ENXIO << "没有该设备或地址" << "No such device or address";
    QTest::newRow("ENOTTY") << ENOTTY << "不是终端设备" << "Not a terminal";
    QTest::newRow("EROFS") << EROFS << "只读文件系统" << "Read-only file system";
    QTest::newRow("ENOSPC") << ENOSPC << "设备上没有空间" << "No space left on device";
    QTest::newRow("EIO") << EIO << "输入/输出错误" << "Input/output error";
    QTest::newRow("EISDIR") << EISDIR << "是一个目录" << "Is a folder";
    // One no table holds: its number and the C library's own words.
    const QString library = QString::fromLocal8Bit(std::strerror(EHWPOISON));
    QTest::newRow("unknown") << int(EHWPOISON) << QStringLiteral("系统错误 %1：%2").arg(EHWPOISON).arg(library)
                             << QStringLiteral("System error %1: %2").arg(EHWPOISON).arg(library);
}

void TestTranslation::systemReasons()
{
    QFETCH(int, error);
    QFETCH(QString, chinese);
    QFETCH(QString, english);

    // Naming no language, the window says what the C library says.
    QCOMPARE(systemReason(error), QString::fromLocal8Bit(std::strerror(error)));
    QCOMPARE(reasonText(Failure::system(error)), QString::fromLocal8Bit(std::strerror(error)));
    {
        const WindowLanguage language(Language::Chinese);
        QCOMPARE(systemReason(error), chinese);
        QCOMPARE(reasonText(Failure::system(error)), chinese);
    }
    const WindowLanguage language(Language::English);
    QCOMPARE(systemReason(error), english);
    QCOMPARE(reasonText(Failure::system(error)), english);
}

void TestTranslation::ownReasons_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");

    QTest::newRow("in use") << Failure::inUse(0) << "被其他程序占用" << "In use by another program";
    QTest::newRow("in use by a process") << Failure::inUse(4711) << "被其他程序（进程 4711）占用"
                                         << "In use by another program (process 4711)";
    QTest::newRow("not a serial device") << Failure::of(Failure::Kind::NotSerialDevice) << "不是串口设备"
                                         << "Not a serial device";
    QTest::newRow("device gone") << Failure::of(Failure::Kind::DeviceGone) << "设备已从系统中消失"
                                 << "Device disappeared from the system";
    QTest::newRow("not a regular file") << Failure::of(Failure::Kind::NotRegularFile) << "不是普通文件"
                                        << "Not a regular file";
    QTest::newRow("lock kept") << Failure::staleLockKept(QStringLiteral("/var/lock/LCK..ttyS0"), QStringLiteral("ann"), EPERM)
                               << "/var/lock/LCK..ttyS0: 由用户 ann 的已结束进程留下，无法删除"
                               << "/var/lock/LCK..ttyS0: left by an ended process of user ann; cannot be removed";
    QTest::newRow("lock kept, and why") << Failure::staleLockKept(QStringLiteral("/var/lock/LCK..ttyS0"), QStringLiteral("ann"), EROFS)
                                        << "/var/lock/LCK..ttyS0: 由用户 ann 的已结束进程留下，无法删除（只读文件系统）"
                                        << "/var/lock/LCK..ttyS0: left by an ended process of user ann; cannot be removed (Read-only file system)";
    QTest::newRow("folder for a lock") << Failure::lockPathIsFolder(QStringLiteral("/var/lock/LCK..ttyS0"))
                                       << "/var/lock/LCK..ttyS0: 锁文件的位置上是一个同名目录，无法加锁"
                                       << "/var/lock/LCK..ttyS0: a folder stands where the lock file goes; cannot lock";
}

void TestTranslation::ownReasons()
{
    QFETCH(Failure, failure);
    QFETCH(QString, chinese);
    QFETCH(QString, english);

    QCOMPARE(reasonText(failure), failure.text);
    {
        const WindowLanguage language(Language::Chinese);
        QCOMPARE(reasonText(failure), chinese);
    }
    const WindowLanguage language(Language::English);
    QCOMPARE(reasonText(failure), english);
}

void TestTranslation::savingReasonsFromQt()
{
    // Qt words a file's system error as the C library does; a text of its
    // own stays as it is.
    const QString ownText = QStringLiteral("Existing file /x is not writable");
    QCOMPARE(fileReason(qt_error_string(ENOSPC)), qt_error_string(ENOSPC));
    const WindowLanguage language(Language::English);
    QCOMPARE(fileReason(qt_error_string(ENOSPC)), QStringLiteral("No space left on device"));
    QCOMPARE(fileReason(QString::fromLocal8Bit(std::strerror(EROFS))), QStringLiteral("Read-only file system"));
    QCOMPARE(fileReason(ownText), ownText);
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
