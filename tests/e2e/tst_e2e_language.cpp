// The program's language from outside: started under Xvfb in a desktop's
// environment (LANGUAGE, LC_ALL, LANG), with or without --language, its
// window's labels and a message box as a screen reader reads them are in
// the language chosen.
#include "e2e/e2efeatures.h"

#include <QtTest>

#include <memory>

using namespace e2e;

class TestE2eLanguage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowInTheChosenLanguage_data();
    void windowInTheChosenLanguage();

private:
    // What a screen reader reads: the main window's labels (window) or the
    // message boxes'.
    QStringList labels(bool window) { return screenReaderLabels(*m_x, *m_bus, window); }

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Program> m_bus;
    std::unique_ptr<Program> m_program;
};

void TestE2eLanguage::init()
{
    startCase(m_x, m_dir);
}

void TestE2eLanguage::cleanup()
{
    endCase(m_x, m_dir, m_program, m_bus);
}

void TestE2eLanguage::windowInTheChosenLanguage_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE; an empty value unsets it for Qt
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("readout");         // Label4
    QTest::addColumn<QString>("refusal");         // the box of 采样开始 on a closed port

    const QString chineseRefusal = QStringLiteral("操作错！请连接串口！");
    const QString englishRefusal = QStringLiteral("Not now! Connect the port first.");
    const QStringList english{QStringLiteral("LANGUAGE=en"), QStringLiteral("LC_ALL=C.UTF-8")};
    const QStringList chinese{QStringLiteral("LANGUAGE="), QStringLiteral("LC_ALL="), QStringLiteral("LC_MESSAGES="),
                              QStringLiteral("LANG=zh_CN.UTF-8")};
    const QStringList none{QStringLiteral("LANGUAGE="), QStringLiteral("LC_ALL=C")};
    QTest::newRow("English desktop") << english << QStringList() << "Cursor" << englishRefusal;
    QTest::newRow("Chinese desktop") << chinese << QStringList() << "坐标" << chineseRefusal;
    QTest::newRow("C locale") << none << QStringList() << "坐标" << chineseRefusal;
    QTest::newRow("English desktop, --language zh")
            << english << QStringList{QStringLiteral("--language"), QStringLiteral("zh")} << "坐标" << chineseRefusal;
    QTest::newRow("C locale, --language en")
            << none << QStringList{QStringLiteral("--language"), QStringLiteral("en")} << "Cursor" << englishRefusal;
}

void TestE2eLanguage::windowInTheChosenLanguage()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, readout);
    QFETCH(QString, refusal);

    QProcessEnvironment env = startAccessibilityBus(*m_x, m_bus);
    QVERIFY(!env.isEmpty());
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    m_program = startQuorvel(*m_x, m_dir->filePath(QStringLiteral("config")),
                             arguments + QStringList{QStringLiteral("--port"), QStringLiteral("/nonexistent/tty")}, env);
    QVERIFY(m_program);

    QStringList shown;
    QVERIFY2(waitUntil([&] { return (shown = labels(true)).contains(readout); }),
             qPrintable(shown.join(QLatin1String(" | "))));

    QVERIFY(m_x->click(command1));
    QVERIFY2(waitUntil([&] { return (shown = labels(false)).contains(refusal); }),
             qPrintable(shown.join(QLatin1String(" | "))));
}

QTEST_MAIN(TestE2eLanguage)
#include "tst_e2e_language.moc"
