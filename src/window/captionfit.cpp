/*
 * Finds the largest font size at which the given captions fit their controls, and keeps the answer
 * for later starts. captionWidth() measures one caption, and fittingFont() steps the size down
 * until all of them fit. The overload with a cache looks first under captionFitKey(), which
 * gathers what the measuring depends on, and measures only when no usable answer is kept. Controls
 * must already be laid out, because their present width() is the limit.
 */
#include "window/captionfit.h"

#include "app/startupcache.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

#include <fontconfig/fontconfig.h>

namespace {
// Below this the captions would not be readable anyway.
constexpr qreal SmallestPointSize = 6;
} // namespace

namespace {

QString shownCaption(const QWidget &control)
{
    // Covers push buttons and radio buttons alike. Kinds not listed here give an empty caption.
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        return button->text();
    if (const auto *frame = qobject_cast<const QGroupBox *>(&control))
        return frame->title();
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        return label->text();
    return QString();
}

} // namespace

int captionWidth(const QWidget &control, const QFont &font)
{
    return captionWidth(control, shownCaption(control), font);
}

int captionWidth(const QWidget &control, const QString &caption, const QFont &font)
{
    const QFontMetrics metrics(font);
    QStyle *style = control.style();
    if (const auto *button = qobject_cast<const QPushButton *>(&control)) {
        const int text = metrics.horizontalAdvance(caption);
        // Margin and frame count on both sides: a text of 60 with a margin of 6 and a frame of 2
        // needs 60 + 12 + 4 = 76.
        return text + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    if (const auto *option = qobject_cast<const QRadioButton *>(&control)) {
        QStyleOptionButton styleOption;
        styleOption.initFrom(option);
        styleOption.text = caption;
        // initFrom() filled in the metrics of the control's present font; the font being tried
        // must replace them. The style then adds the indicator and its spacing.
        styleOption.fontMetrics = metrics;
        const QSize text(metrics.horizontalAdvance(caption), metrics.height());
        return style->sizeFromContents(QStyle::CT_RadioButton, &styleOption, text, option).width();
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(&control)) {
        // The title sits inside the frame's rounded corners.
        return metrics.horizontalAdvance(caption) + 2 * metrics.horizontalAdvance(QLatin1Char(' '))
                + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, frame);
    }
    if (const auto *label = qobject_cast<const QLabel *>(&control)) {
        // A need of 0 never exceeds a control's width, so such a label cannot force a smaller
        // font.
        if (label->wordWrap() || caption.isEmpty())
            return 0;
        return metrics.horizontalAdvance(caption) + 2 * label->margin();
    }
    return 0;
}

QFont fittingFont(const QList<const QWidget *> &controls, const QFont &base, const QList<OtherCaption> &others)
{
    // A caption exactly as wide as its control fits. The other captions are tested too, so a
    // button does not outgrow its width when it toggles.
    const auto allFit = [&controls, &others](const QFont &font) {
        for (const QWidget *control : controls)
            if (captionWidth(*control, font) > control->width())
                return false;
        for (const OtherCaption &other : others)
            if (captionWidth(*other.control, other.caption, font) > other.control->width())
                return false;
        return true;
    };
    QFont font = base;
    if (allFit(font))
        return font;
    // pointSizeF() is -1 for a font set in pixels; 0.75 converts at 96 dots per inch, so 16 pixels
    // become 12 points.
    qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    // From 7 the sizes tried are 6.5 and 6; from 6.2 only 5.7, so the last may lie less than one
    // step below the limit. If none fits, that last size is returned anyway.
    while (size > SmallestPointSize) {
        size -= CaptionFontStep;
        font.setPointSizeF(size);
        if (allFit(font))
            return font;
    }
    return font;
}

namespace {

const QString CaptionFitName = QStringLiteral("captionfit");

QStringList fontconfigList(FcStrList *list)
{
    QStringList paths;
    if (!list)
        return paths;
    // The strings belong to the list, so each is copied into a QString before FcStrListDone()
    // frees them. The list is used up here; the caller must not touch it again.
    while (const FcChar8 *path = FcStrListNext(list))
        paths << QFile::decodeName(reinterpret_cast<const char *>(path));
    FcStrListDone(list);
    return paths;
}

} // namespace

QByteArray fontFilesKey()
{
    // The configuration Qt's font database reads too.
    FcConfig *config = FcConfigGetCurrent();
    // The configuration is borrowed from fontconfig, without a reference of our own, so it is not
    // destroyed here.
    QStringList paths = fontconfigList(FcConfigGetFontDirs(config));
    paths << fontconfigList(FcConfigGetConfigFiles(config));
    return fileStamps(paths);
}

QByteArray captionFitKey(const QList<const QWidget *> &controls, const QFont &base, const QList<OtherCaption> &others)
{
    // Whatever captionWidth() comes to depend on must also go into this key, or an outdated size
    // would be taken from the cache.
    QByteArray key = "Qt " QT_VERSION_STR "\n";
    key += fontFilesKey();
    key += "font " + base.toString().toUtf8() + '\n';
    const auto describe = [&key](const QWidget &control, const QString &caption) {
        key += control.metaObject()->className();
        key += ' ' + control.style()->name().toUtf8();
        key += ' ' + QByteArray::number(control.logicalDpiX()) + ' ' + QByteArray::number(control.logicalDpiY());
        key += ' ' + QByteArray::number(control.devicePixelRatioF());
        key += ' ' + QByteArray::number(control.width());
        // Margin and wrapping are described for labels alone, as only their branch of
        // captionWidth() reads them.
        if (const auto *label = qobject_cast<const QLabel *>(&control))
            key += ' ' + QByteArray::number(label->margin()) + (label->wordWrap() ? " wraps" : "");
        // In hex a caption holds no space or line break, so each control stays on one line and two
        // different lists cannot run together into the same key.
        key += ' ' + caption.toUtf8().toHex() + '\n';
    };
    for (const QWidget *control : controls)
        describe(*control, shownCaption(*control));
    for (const OtherCaption &other : others)
        describe(*other.control, other.caption);
    return key;
}

QFont fittingFont(const QList<const QWidget *> &controls, const QFont &base, const QList<OtherCaption> &others,
                  const StartupCache &cache)
{
    const QByteArray key = captionFitKey(controls, base, others);
    if (const std::optional<QByteArray> kept = cache.value(CaptionFitName, key)) {
        // A word instead of a number returns the base font untouched; one set in pixels would
        // otherwise come back in points.
        if (*kept == "base")
            return base;
        bool ok = false;
        const qreal size = kept->toDouble(&ok);
        // The lower bound is one step under the smallest size because the search can end there, as
        // with 5.7. Text that is no number, or a size out of range, is ignored and the captions
        // are measured again.
        if (ok && size >= SmallestPointSize - CaptionFontStep && size < 1000) {
            QFont font = base;
            font.setPointSizeF(size);
            return font;
        }
    }
    const QFont font = fittingFont(controls, base, others);
    // 17 significant digits bring a double back exactly, so the kept size equals the measured one.
    cache.keep(CaptionFitName, key, font == base ? QByteArray("base") : QByteArray::number(font.pointSizeF(), 'g', 17));
    return font;
}
