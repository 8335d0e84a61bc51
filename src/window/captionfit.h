#ifndef CAPTIONFIT_H
#define CAPTIONFIT_H

#include <QFont>
#include <QList>
#include <QString>

class QWidget;
class StartupCache;

// The width a control's caption needs in this font: the text plus the
// style's margins, frame and indicator around it. 0 for controls whose text
// is the user's (text boxes) or wraps (the status line).
int captionWidth(const QWidget &control, const QFont &font);
// The same for another caption the control shows at times.
int captionWidth(const QWidget &control, const QString &caption, const QFont &font);

// A caption a control shows at another time: a button's second caption.
struct OtherCaption
{
    const QWidget *control = nullptr;
    QString caption;
};

// The sizes tried below the base font, in points.
inline constexpr qreal CaptionFontStep = 0.5;

// The font the window uses: the base font when every caption fits its
// control as laid out, otherwise the same family at the largest size at
// which they all do.
QFont fittingFont(const QList<const QWidget *> &controls, const QFont &base,
                  const QList<OtherCaption> &others = {});

// What fittingFont()'s answer depends on: the fonts installed and
// fontconfig's configuration (fontFilesKey()), the screen's dots per inch,
// the style, the base font, and every control's kind, width and captions.
QByteArray captionFitKey(const QList<const QWidget *> &controls, const QFont &base,
                         const QList<OtherCaption> &others = {});
// The same answer, kept in the cache under captionFitKey(): measuring every
// caption at every size tried is done once, not at every start.
QFont fittingFont(const QList<const QWidget *> &controls, const QFont &base, const QList<OtherCaption> &others,
                  const StartupCache &cache);

// fontconfig's font folders and configuration files as they stand: a font
// added, removed or replaced changes its folder, and so this.
QByteArray fontFilesKey();

#endif // CAPTIONFIT_H
