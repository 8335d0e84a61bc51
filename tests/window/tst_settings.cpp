// What the window remembers between runs, when the settings file cannot be
// written: the choice holds for the run, and the status line says once that
// it will not outlast it. Run by root on a full tmpfs and by an ordinary
// user in a read-only folder (root writes there regardless).
#include "formfixture.h"
#include "support/smalldisk.h"
#include "window/captions.h"
#include "app/settingskeys.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choiceThatCannotBeKept_data();
    void choiceThatCannotBeKept();
};

void TestSettings::initTestCase()
{
    QCoreApplication::setOrganizationName(QLatin1String(settingskeys::Organization));
    QCoreApplication::setApplicationName(QLatin1String(settingskeys::Application));
}

void TestSettings::choiceThatCannotBeKept_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable") << true;
    QTest::newRow("not writable") << false;
}

void TestSettings::choiceThatCannotBeKept()
{
    QFETCH(bool, writable);

    // The settings folder: a fresh one, or one that takes no writes.
    QTemporaryDir plain;
    std::unique_ptr<SmallDisk> disk;
    QString folder = plain.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(folder));
    if (!writable) {
        if (::geteuid() == 0) {
            disk = std::make_unique<SmallDisk>(16);
            if (!disk->isMounted())
                QSKIP(qPrintable(QStringLiteral("no tmpfs to fill: ") + disk->errorText()));
            folder = disk->filePath(QStringLiteral("config"));
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/Quorvel")));
            QVERIFY(disk->fill(0));
        } else {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    const QString file = QSettings().fileName();

    ShownForm w;
    w.form.chooseDevice("/dev/ttyUSB7");
    // The choice holds for this run either way.
    QCOMPARE(w.form.devicePath(), QByteArray("/dev/ttyUSB7"));
    if (writable) {
        QCOMPARE(w.label1->text(), QString());
        QCOMPARE(QSettings().value(QLatin1String(settingskeys::Port)).toByteArray(), QByteArray("/dev/ttyUSB7"));
        return;
    }
    QCOMPARE(w.label1->text(), utf8Text(status::SettingsNotSaved) + file);
    QVERIFY(!QFile::exists(file) || QSettings(file, QSettings::NativeFormat).value(QLatin1String(settingskeys::Port)).isNull());

    // Said once: the next choice that cannot be kept leaves the status line alone.
    w.label1->setText(QStringLiteral("x"));
    w.form.chooseDevice("/dev/ttyUSB8");
    QCOMPARE(w.form.devicePath(), QByteArray("/dev/ttyUSB8"));
    QCOMPARE(w.label1->text(), QStringLiteral("x"));
    if (!disk)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
