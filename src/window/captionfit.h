#ifndef CAPTIONFIT_H
#define CAPTIONFIT_H

#include <QFont>
#include <QList>

class QWidget;

// The width a control's caption needs in this font: the text plus the
// style's margins, frame and indicator around it. 0 for controls whose text
// is the user's (text boxes) or wraps (the status line).
int captionWidth(const QWidget &control, const QFont &font);

// The sizes tried below the base font, in points.
inline constexpr qreal CaptionFontStep = 0.5;

// The font the window uses: the base font when every caption fits its
// control as laid out, otherwise the same family at the largest size at
// which they all do.
QFont fittingFont(const QList<const QWidget *> &controls, const QFont &base);

#endif // CAPTIONFIT_H
