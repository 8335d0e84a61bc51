// The window in the language its environment asks for, as the program
// chooses it at start-up: run once per environment (tests/CMakeLists.txt
// sets LANGUAGE, LC_ALL and LANG, and QUORVEL_EXPECTED_LANGUAGE to what
// they name: zh, en, or none for C). The captions, a message box with Qt's
// own button, a menu, a system reason and a held port's reason in that
// language; --language overrides whatever the environment says.
#include "window/formfixture.h"
#include "acquisition/serialline.h"
#include "support/popups.h"
#include "support/ptypair.h"
#include "window/captions.h"
#include "app/commandline.h"
#include "app/translations.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

// What the window shows in one language.
struct Expected
{
    QStringList captions; // Command1, Command2, Command3, Command4, Label4
    QString box;          // Command1 on a closed port
    QString okButton;
    QString firstMenuItem; // of Picture1's menu
    QString missingDevice; // the reason of a failed open of a missing device
    QString heldPort;      // of a port another program holds
};

Expected expectedIn(Language language)
{
    const QString missing = QString::fromLocal8Bit(std::strerror(ENOENT));
    if (language == Language::English)
        return {{QStringLiteral("Start"), QStringLiteral("Connect"), QStringLiteral("Exit"), QStringLiteral("Clear"),
                 QStringLiteral("Cursor")},
                QStringLiteral("Not now! Connect the port first."), QStringLiteral("OK"), QStringLiteral("Trigger"),
                QStringLiteral("No such file or directory"), QStringLiteral("In use by another program")};
    return {{QStringLiteral("采样开始"), QStringLiteral("串口连接"), QStringLiteral("结束"), QStringLiteral("信息清除"),
             QStringLiteral("坐标")},
            QStringLiteral("操作错！请连接串口！"), QStringLiteral("确定"), QStringLiteral("触发"),
            language == Language::Chinese ? QStringLiteral("没有该文件或目录") : missing,
            // Naming no language, as the serial line words it itself.
            language == Language::Chinese ? QStringLiteral("被其他程序占用") : QStringLiteral("in use by another program")};
}

Language expectedFromEnvironment()
{
    const QString name = qEnvironmentVariable("QUORVEL_EXPECTED_LANGUAGE");
    if (name == QLatin1String("none"))
        return Language::Unnamed;
    return languageNamed(name).value_or(Language::Unnamed);
}

// The texts of the next message box, answered with its OK button.
struct BoxSeen
{
    QString text;
    QString okButton;
};

BoxSeen nextBox(const std::function<void()> &opening)
{
    BoxSeen seen;
    whenShown([&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return false;
        seen.text = box->text();
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            seen.okButton = ok->text();
        box->done(QMessageBox::Ok);
        return true;
    });
    opening();
    return seen;
}

QStringList contextMenuItems(QWidget *widget)
{
    QStringList items;
    whenShown([&items] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                items << action->text();
        menu->close();
        return true;
    });
    openContextMenu(widget);
    return items;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void desktopLanguageFollowsTheEnvironment();
    void windowSpeaksTheChosenLanguage_data();
    void windowSpeaksTheChosenLanguage();
};

void TestLanguage::desktopLanguageFollowsTheEnvironment()
{
    QVERIFY2(qEnvironmentVariableIsSet("QUORVEL_EXPECTED_LANGUAGE"), "run by ctest, which sets the environment");
    QCOMPARE(desktopLanguage(), expectedFromEnvironment());
    QCOMPARE(chosenLanguage(parseCommandLine({"quorvel"})), expectedFromEnvironment());
}

void TestLanguage::windowSpeaksTheChosenLanguage_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<int>("expected");

    QTest::newRow("the desktop's") << QList<QByteArray>{"quorvel"} << int(expectedFromEnvironment());
    QTest::newRow("--language zh") << QList<QByteArray>{"quorvel", "--language", "zh"} << int(Language::Chinese);
    QTest::newRow("--language en") << QList<QByteArray>{"quorvel", "--language", "en"} << int(Language::English);
}

void TestLanguage::windowSpeaksTheChosenLanguage()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(int, expected);

    const CommandLine command = parseCommandLine(arguments);
    QCOMPARE(command.action, CommandLine::Action::Run);
    const WindowLanguage language(chosenLanguage(command));
    QCOMPARE(int(language.language()), expected);
    const Expected shown = expectedIn(language.language());

    ShownForm w;
    QVERIFY(w.exposed);
    const QStringList captions{w.command1->text(), w.command2->text(), w.command3->text(), w.command4->text(),
                               w.find<QLabel>(QStringLiteral("Label4"))->text()};
    QCOMPARE(captions, shown.captions);

    const BoxSeen refused = nextBox([&w] { w.command1->click(); });
    QCOMPARE(refused.text, shown.box);
    QCOMPARE(refused.okButton, shown.okButton);

    const QStringList items = contextMenuItems(w.picture1);
    QVERIFY(!items.isEmpty());
    QCOMPARE(items.first(), shown.firstMenuItem);

    const QString missing = QStringLiteral("/nonexistent/quorvel-language-tty");
    w.form.setDevicePath(missing.toLocal8Bit());
    const BoxSeen failed = nextBox([&w] { w.command2->click(); });
    QCOMPARE(failed.text.split(QLatin1Char('\n')).value(1), missing + QStringLiteral(": ") + shown.missingDevice);

    PtyPair device;
    QVERIFY(device.isValid());
    SerialLine other;
    other.setDevicePath(device.slavePath().toLocal8Bit());
    QVERIFY2(other.open(), qPrintable(other.errorText()));
    w.attach(device);
    const BoxSeen held = nextBox([&w] { w.command2->click(); });
    QCOMPARE(held.text.split(QLatin1Char('\n')).value(1), device.slavePath() + QStringLiteral(": ") + shown.heldPort);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
