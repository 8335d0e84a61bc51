#include "window/captionfit.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

namespace {
// Below this the captions would not be readable anyway.
constexpr qreal SmallestPointSize = 6;
} // namespace

int captionWidth(const QWidget &control, const QFont &font)
{
    const QFontMetrics metrics(font);
    QStyle *style = control.style();
    if (const auto *button = qobject_cast<const QPushButton *>(&control)) {
        const int text = metrics.horizontalAdvance(button->text());
        return text + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    if (const auto *option = qobject_cast<const QRadioButton *>(&control)) {
        QStyleOptionButton styleOption;
        styleOption.initFrom(option);
        styleOption.text = option->text();
        styleOption.fontMetrics = metrics;
        const QSize text(metrics.horizontalAdvance(option->text()), metrics.height());
        return style->sizeFromContents(QStyle::CT_RadioButton, &styleOption, text, option).width();
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(&control)) {
        // The title sits inside the frame's rounded corners.
        return metrics.horizontalAdvance(frame->title()) + 2 * metrics.horizontalAdvance(QLatin1Char(' '))
                + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, frame);
    }
    if (const auto *label = qobject_cast<const QLabel *>(&control)) {
        if (label->wordWrap() || label->text().isEmpty())
            return 0;
        return metrics.horizontalAdvance(label->text()) + 2 * label->margin();
    }
    return 0;
}

QFont fittingFont(const QList<const QWidget *> &controls, const QFont &base)
{
    const auto allFit = [&controls](const QFont &font) {
        for (const QWidget *control : controls)
            if (captionWidth(*control, font) > control->width())
                return false;
        return true;
    };
    QFont font = base;
    if (allFit(font))
        return font;
    qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    while (size > SmallestPointSize) {
        size -= CaptionFontStep;
        font.setPointSizeF(size);
        if (allFit(font))
            return font;
    }
    return font;
}
