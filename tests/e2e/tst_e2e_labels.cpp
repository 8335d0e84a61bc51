// The scale labels as they leave the program: the picture copied from the
// plot's menu, read off the clipboard as image/png by another X client and
// its text chunks checked; and a picture saved through the dialog with
// 图片带刻度 (labels in pictures) on, which has the labels the plot does not
// show.

#include "e2e/e2efeatures.h"

#include <QtTest>

#include <memory>

using namespace e2e;

namespace {

// The plot menu's entries, counted down from its top: 触发, 单次, 测量…,
// 采样间隔…, 按线路速率, then 保存图片…, 复制图片, 导出数据…, 导出附带说明,
// then 刻度标注 and 图片带刻度.
QStringList menuEntry(int downs)
{
    QStringList names;
    for (int i = 0; i < downs; ++i)
        names << QStringLiteral("Down");
    return names << QStringLiteral("Return");
}
const QStringList CopyPicture = menuEntry(7);
const QStringList LabelsInPictures = menuEntry(11);

// How many pixels differ between two pictures of one size, and the box
// around them.
int differing(const QImage &a, const QImage &b, QRect *where = nullptr)
{
    int count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
    if (where)
        *where = box;
    return count;
}

} // namespace

class TestE2eLabels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copiedPictureReadByAnotherClient();
    void savedPictureHasTheLabels();

private:
    // What another client reads off the clipboard as image/png (empty when
    // nothing of that type is there).
    QByteArray clipboardPng();

    std::unique_ptr<XSession> m_x;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LinkedDevice> m_device;
    std::unique_ptr<Program> m_program;
};

void TestE2eLabels::init()
{
    startCase(m_x, m_dir);
    if (QTest::currentTestFailed())
        return;
    m_device = std::make_unique<LinkedDevice>(*m_dir, QStringLiteral("dev"));
    QVERIFY(m_device->isValid());
}

void TestE2eLabels::cleanup()
{
    endCase(m_x, m_dir, m_program, m_device);
}

QByteArray TestE2eLabels::clipboardPng()
{
    QByteArray png;
    m_x->tool(QStringLiteral("/usr/bin/python3"), {xclientScript(), QStringLiteral("clipboard"), QStringLiteral("image/png")},
              &png);
    return png;
}

void TestE2eLabels::copiedPictureReadByAnotherClient()
{
    startWithKnownTrace(*m_x, *m_dir, *m_device, m_program);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(clipboardPng().isEmpty());
    choosePlotMenu(*m_x, CopyPicture);
    if (QTest::currentTestFailed())
        return;
    QByteArray png;
    QVERIFY(waitUntil([&] { return !(png = clipboardPng()).isEmpty(); }));
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));

    // The chunks the program wrote, as the other client received them.
    QImage copied;
    QVERIFY(copied.loadFromData(png, "PNG"));
    QCOMPARE(copied.size(), QSize(397, 317));
    QCOMPARE(copied.text(QStringLiteral("Software")), QStringLiteral("Quorvel " QUORVEL_VERSION));
    QCOMPARE(copied.text(QStringLiteral("Source")), m_device->path());
    QCOMPARE(copied.text(QStringLiteral("Description")).split(QLatin1Char('\n')),
             (QStringList{"time_per_div_ms=2", "volts_per_div=0.613", "sample_interval_ms=0.08", "trigger=free",
                          "screen=live"}));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                     .match(copied.text(QStringLiteral("Creation Time")))
                     .hasMatch(),
             qPrintable(copied.text(QStringLiteral("Creation Time"))));
    // The picture is what the screen shows.
    const QImage plain = copied.convertToFormat(QImage::Format_RGB32);
    QVERIFY(waitUntil([&] { return differing(m_x->plotImage(), plain) == 0; }));

    // With 图片带刻度 the next copy has the labels the screen does not show.
    choosePlotMenu(*m_x, LabelsInPictures);
    choosePlotMenu(*m_x, CopyPicture);
    if (QTest::currentTestFailed())
        return;
    QImage labelled;
    QVERIFY(waitUntil([&] {
        const QByteArray next = clipboardPng();
        return labelled.loadFromData(next, "PNG") && differing(labelled.convertToFormat(QImage::Format_RGB32), plain) > 0;
    }));
    QRect where;
    QVERIFY(differing(labelled.convertToFormat(QImage::Format_RGB32), plain, &where) > 500);
    QVERIFY(QRect(2, 1, 395, 314).contains(where));
    QCOMPARE(labelled.text(QStringLiteral("Description")), copied.text(QStringLiteral("Description")));
    QCOMPARE(differing(m_x->plotImage(), plain), 0);
}

void TestE2eLabels::savedPictureHasTheLabels()
{
    startWithKnownTrace(*m_x, *m_dir, *m_device, m_program);
    if (QTest::currentTestFailed())
        return;
    const QString plainPath = m_dir->filePath(QStringLiteral("plain.png"));
    saveThroughDialog(*m_x, QStringLiteral("ctrl+s"), plainPath);
    choosePlotMenu(*m_x, LabelsInPictures);
    const QString labelledPath = m_dir->filePath(QStringLiteral("labelled.png"));
    saveThroughDialog(*m_x, QStringLiteral("ctrl+s"), labelledPath);
    if (QTest::currentTestFailed())
        return;

    const QImage plain = QImage(plainPath, "PNG").convertToFormat(QImage::Format_RGB32);
    const QImage labelled = QImage(labelledPath, "PNG").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(plain.size(), QSize(397, 317));
    QCOMPARE(labelled.size(), QSize(397, 317));
    // The plain one is the screen; the other has the labels over the
    // graticule, inside the rim, and the same trace over them.
    QVERIFY(waitUntil([&] { return differing(m_x->plotImage(), plain) == 0; }));
    QRect where;
    QVERIFY(differing(labelled, plain, &where) > 500);
    QVERIFY(QRect(2, 1, 395, 314).contains(where));
    QCOMPARE(ColourPixels(labelled, Red).count(), ColourPixels(plain, Red).count());
    // Remembered for the next run.
    m_program.reset();
    QSettings settings(m_dir->filePath(QStringLiteral("config/Quorvel/Quorvel.conf")), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("labelsInPictures")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("scaleLabels"), false).toBool(), false);
}

QTEST_MAIN(TestE2eLabels)
#include "tst_e2e_labels.moc"
