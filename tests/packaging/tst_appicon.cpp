// The window icon: the desktop theme's copy when one is installed, else the
// program's own, in every size the desktop entry installs.

#include "app/appicon.h"
#include "app/settingskeys.h"
#include "app/startupcache.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString IconName = QLatin1String(settingskeys::ApplicationId);

// Pixels of the trace's red (blended with the screen at the small sizes) and
// of the screen's dark green.
int countPixels(const QImage &image, bool (*matches)(QColor))
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (matches(image.pixelColor(x, y)))
                ++n;
    return n;
}
bool isRed(QColor c)
{
    return c.alpha() > 200 && c.red() > 120 && c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}
bool isDarkGreen(QColor c)
{
    return c.alpha() > 200 && c.green() > c.red() + 15 && c.green() > c.blue() && c.green() < 130;
}

// A minimal hicolor theme holding one icon of one colour.
bool writeTheme(const QString &root, int size, QColor colour)
{
    const QString theme = root + QStringLiteral("/hicolor");
    const QString dir = QStringLiteral("%1x%1/apps").arg(size);
    if (!QDir(theme).mkpath(dir))
        return false;
    QFile index(theme + QStringLiteral("/index.theme"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    index.write(QStringLiteral("[Icon Theme]\nName=Hicolor\nDirectories=%1\n\n[%1]\nSize=%2\nType=Fixed\n")
                        .arg(dir)
                        .arg(size)
                        .toUtf8());
    index.close();
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(QStringLiteral("%1/%2/%3.png").arg(theme, dir, IconName));
}

} // namespace

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void ownIconWithoutTheme_data();
    void ownIconWithoutTheme();
    void themeIconWhenInstalled();
    void keptIconFollowsTheThemes();

private:
    QTemporaryDir m_themes;
    const QStringList m_searchPaths = QIcon::themeSearchPaths();
};

void TestAppIcon::init()
{
    QVERIFY(m_themes.isValid());
    QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setThemeSearchPaths({m_themes.path()});
}

void TestAppIcon::cleanupTestCase()
{
    QIcon::setThemeSearchPaths(m_searchPaths);
}

void TestAppIcon::ownIconWithoutTheme_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("minRed");
    QTest::addColumn<int>("minGreen");
    // About 60 % of the rendered icons' counts: the trace is a thin line
    // across a screen that fills most of the square.
    QTest::newRow("16") << 16 << 12 << 70;
    QTest::newRow("32") << 32 << 45 << 300;
    QTest::newRow("48") << 48 << 100 << 700;
    QTest::newRow("64") << 64 << 170 << 1200;
    QTest::newRow("128") << 128 << 700 << 4500;
    QTest::newRow("256") << 256 << 2700 << 18000;
}

void TestAppIcon::ownIconWithoutTheme()
{
    QFETCH(int, size);
    QFETCH(int, minRed);
    QFETCH(int, minGreen);
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    const int red = countPixels(image, isRed);
    const int green = countPixels(image, isDarkGreen);
    QVERIFY2(red >= minRed && green >= minGreen,
             qPrintable(QStringLiteral("red %1, dark green %2").arg(red).arg(green)));
}

void TestAppIcon::themeIconWhenInstalled()
{
    // A theme's icon of another colour wins over the program's own.
    QVERIFY(writeTheme(m_themes.path(), 32, Qt::blue));
    QIcon::setThemeSearchPaths({m_themes.path()});
    const QImage image = applicationIcon().pixmap(QSize(32, 32)).toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    QCOMPARE(image.pixelColor(16, 16), QColor(Qt::blue));
}

namespace {

QColor centreOf(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().pixelColor(16, 16);
}

// Until a file made now is newer than path: the file system's times come in
// ticks, and a change within the tick of the last would leave path's time
// as it was.
bool fileClockPast(const QString &path)
{
    const QDateTime last = QFileInfo(path).lastModified();
    QTemporaryDir probes;
    int n = 0;
    return QTest::qWaitFor([&] {
        QFile probe(probes.filePath(QString::number(n++)));
        return probe.open(QIODevice::WriteOnly) && QFileInfo(probe).lastModified() > last;
    }, 5000);
}

} // namespace

void TestAppIcon::keptIconFollowsTheThemes()
{
    QTemporaryDir themes;
    QTemporaryDir kept;
    const StartupCache cache(kept.path());
    // Each start as a new process makes it: Qt's own lookup and its
    // pixmaps begin anew.
    const auto start = [&themes, &cache] {
        QPixmapCache::clear();
        QIcon::setThemeSearchPaths({themes.path()});
        return applicationIcon(cache);
    };
    QIcon::setThemeSearchPaths({themes.path()});
    const QColor own = centreOf(applicationIcon());
    QVERIFY(own != QColor(Qt::blue) && own != QColor(Qt::green));

    // No theme has it: the program's own, looked up, then as kept.
    for (int run = 0; run < 2; ++run) {
        const QIcon icon = start();
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
        QCOMPARE(centreOf(icon), own);
    }
    QVERIFY(cache.value(QStringLiteral("appicon"), iconThemesKey()).has_value());

    // Installed since: the theme's.
    QVERIFY(fileClockPast(themes.path()));
    QVERIFY(writeTheme(themes.path(), 32, Qt::blue));
    for (int run = 0; run < 2; ++run)
        QCOMPARE(centreOf(start()), QColor(Qt::blue));
    // Replaced by a package's update (a new file in its folder).
    QVERIFY(fileClockPast(themes.filePath(QStringLiteral("hicolor/32x32/apps"))));
    QVERIFY(QFile::remove(themes.filePath(QStringLiteral("hicolor/32x32/apps/%1.png").arg(IconName))));
    QVERIFY(writeTheme(themes.path(), 32, Qt::green));
    for (int run = 0; run < 2; ++run)
        QCOMPARE(centreOf(start()), QColor(Qt::green));
    // What is kept is what a start shows, and a damaged copy is not used.
    QIcon::setThemeSearchPaths({themes.path()});
    const QByteArray key = iconThemesKey();
    QVERIFY(cache.keep(QStringLiteral("appicon"), key, "built-in"));
    QCOMPARE(centreOf(start()), own);
    QVERIFY(cache.keep(QStringLiteral("appicon"), key, QByteArray(100, '\x01')));
    QCOMPARE(centreOf(start()), QColor(Qt::green));
    // Uninstalled: the program's own again.
    QVERIFY(QDir(themes.filePath(QStringLiteral("hicolor"))).removeRecursively());
    QCOMPARE(centreOf(start()), own);
}

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
