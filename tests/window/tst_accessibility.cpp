// Readable and usable by everyone: whole captions at any desktop font,
// readable text under any palette, Qt's own texts in Chinese, the keyboard,
// what a screen reader hears, and the plot at a whole scale factor.

#include "display/plotsurface.h"
#include "support/popups.h"
#include "support/waits.h"
#include "window/captionfit.h"
#include "window/captions.h"
#include "window/controls.h"
#include "window/messagebox.h"
#include "window/form1.h"
#include "window/frequencywindow.h"
#include "app/translations.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cmath>
#include <functional>

namespace {


// A dark desktop palette as dark themes set it: light text on dark faces.
QPalette darkPalette()
{
    // Roles not named below keep whatever a default-constructed palette holds. The same face
    // colour serves windows, buttons, tooltips and alternate rows, so text on them is white
    // throughout.
    QPalette palette;
    const QColor face(53, 53, 53);
    const QColor base(30, 30, 30);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, face);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::ToolTipBase, face);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    // setColor without a group writes the role for the active, inactive and disabled groups alike,
    // so the grey for disabled text has to come after the general colours; set earlier, it would
    // be overwritten with white.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return palette;
}

// Relative luminance and contrast ratio as WCAG 2 defines them.
double luminance(QRgb rgb)
{
    // Brings one 0 to 255 channel to the range 0 to 1 and undoes the sRGB curve: values up to 10
    // (10 / 255 = 0.0392) take the straight line, 11 and above the power. A middle grey of 127
    // becomes 0.498 and then about 0.21, not one half.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The controls whose caption the window draws (buttons, options, frames,
// labels).
QList<QWidget *> captionedControls(Form1 &form)
{
    QList<QWidget *> controls;
    // The search goes through all descendants, so controls inside a frame are found too. Line
    // edits are left out; textContrast adds the two it needs by hand.
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QGroupBox *>(widget)
            || qobject_cast<QLabel *>(widget))
            controls << widget;
    }
    return controls;
}

// An empty string stands both for a control without a caption and for a type not handled here;
// textContrast skips either.
QString captionOf(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frame->title();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *box = qobject_cast<const QLineEdit *>(widget))
        return box->text();
    return {};
}

// The counterpart of captionOf and bound to the same four types: textContrast blanks a control and
// puts the text back with it, so a type known to one and not the other would not be blanked. Other
// widgets are left untouched without notice.
void setCaption(QWidget *widget, const QString &caption)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(caption);
    else if (auto *frame = qobject_cast<QGroupBox *>(widget))
        frame->setTitle(caption);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(caption);
    else if (auto *box = qobject_cast<QLineEdit *>(widget))
        box->setText(caption);
}

// The room the style leaves the caption when it draws the control, in the
// control's own font: the second opinion on the window's own measure.
int drawnRoom(const QWidget *widget)
{
    // initFrom fills in the rectangle, state, palette and font metrics, but not the text, so each
    // branch sets the caption itself before it asks the style.
    QStyle *style = widget->style();
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    if (const auto *radio = qobject_cast<const QRadioButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        // The label's rectangle can reach past the frame, so only the part inside counts: a label
        // starting at x 8 and 120 pixels wide, in a frame 100 pixels wide, leaves 92.
        const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        return (label & frame->rect()).width();
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->contentsRect().width() - 2 * label->margin();
    // No room at all for a type not handled above, so captionsFit fails for such a control as soon
    // as it has a caption, instead of passing it unmeasured.
    return 0;
}

// The accessible interface of the widget, found by walking the window's
// accessibility tree as a screen reader does.
QAccessibleInterface *findInTree(QAccessibleInterface *node, const QObject *object)
{
    // Depth first, parent before children. A child may come back null, and this check lets the
    // walk pass over it; null as the final result means that the object is not in the tree below
    // the starting node.
    if (!node)
        return nullptr;
    if (node->object() == object)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface *found = findInTree(node->child(i), object))
            return found;
    return nullptr;
}

// What a screen reader hears of each item of an open menu and of its
// submenus, read through the menu's accessible interface: a blank where an
// item's interface no longer answers or names it otherwise.
QStringList unnamedItems(QMenu &menu, const QString &where)
{
    // Empty at the end means that every item passed. Otherwise each entry is the path to an item
    // followed by what is wrong with it, as in "opening 2/" plus the item's text plus ": no item".
    QStringList unnamed;
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&menu);
    if (!node || !node->isValid())
        return {where + QStringLiteral(": the menu itself")};
    const QList<QAction *> actions = menu.actions();
    // The loop pairs child i with action i, which only holds while the counts agree. Separators
    // are among the actions, so they have to be among the children too; with a different count the
    // pairing would blame the wrong items, so the check stops here.
    if (node->childCount() != actions.size())
        return {where + QStringLiteral(": %1 items heard of %2").arg(node->childCount()).arg(actions.size())};
    for (int i = 0; i < node->childCount(); ++i) {
        QAction *action = actions[i];
        if (action->isSeparator())
            continue;
        QAccessibleInterface *item = node->child(i);
        const QString at = where + QLatin1Char('/') + action->text();
        // The checks form a chain, so an item is reported once, with the first thing wrong. The
        // interface must belong to this very action, not to one of an earlier menu. The empty name
        // is tested on its own because an action without text would otherwise match it.
        if (!item || !item->isValid() || item->object() != action)
            unnamed << at + QStringLiteral(": no item");
        else if (item->text(QAccessible::Name).isEmpty() || item->text(QAccessible::Name) != action->text())
            unnamed << at + QStringLiteral(": heard \"%1\"").arg(item->text(QAccessible::Name));
        else if (!item->parent() || item->parent()->object() != &menu)
            unnamed << at + QStringLiteral(": not in its menu");
        // A submenu is searched even if its own entry was already reported, and the entry's path
        // becomes the prefix for what is found inside.
        if (action->menu())
            unnamed << unnamedItems(*action->menu(), at);
    }
    return unnamed;
}

} // namespace

// Each test builds its own Form1, so no window state passes from one test to the next. What they
// do share is the application's font, palette and style: initTestCase records them and cleanup
// puts them back.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first test and cleanup after each test function,
    // once per data row. A slot ending in _data fills the table of rows for the slot of the same
    // name without the ending.
    void initTestCase();
    void cleanup();

    void captionsFit_data();
    void captionsFit();
    void textContrast_data();
    void textContrast();
    void qtTextsInChinese();
    void escapeClosesMessageBox();
    void arrowKeysMoveCursorTheirWay_data();
    void arrowKeysMoveCursorTheirWay();
    void focusMarks_data();
    void focusMarks();
    void plotMenuFromKeyboard_data();
    void plotMenuFromKeyboard();
    void menuItemsNamedAtEveryOpening_data();
    void menuItemsNamedAtEveryOpening();
    void accessibleNames();
    void plotDescriptionFollowsSpans_data();
    void plotDescriptionFollowsSpans();
    void plotScaledWithoutBlur();

private:
    QFont m_defaultFont;
    QPalette m_defaultPalette;
    QString m_defaultStyle;
};

void TestAccessibility::initTestCase()
{
    // Taken before any test changes them. captionsFit also scales from this font, so its rows do
    // not build on one another.
    m_defaultFont = QApplication::font();
    m_defaultPalette = QApplication::palette();
    // The name is kept and not the pointer, because QApplication owns its style and deletes the
    // old one when another is set.
    m_defaultStyle = QApplication::style()->name();
    // The system's language is not the window's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The reset belongs here and not at the end of the tests, because a failing QVERIFY or QCOMPARE
// returns from the test at once and would skip it. The style is set only if a test changed it.
void TestAccessibility::cleanup()
{
    QApplication::setFont(m_defaultFont);
    QApplication::setPalette(m_defaultPalette);
    if (QApplication::style()->name() != m_defaultStyle)
        QApplication::setStyle(m_defaultStyle);
}

void TestAccessibility::captionsFit_data()
{
    // The factor applies to the point size of the recorded font: a 9 pt default gives rows of 9,
    // 12 and 13.5 pt.
    QTest::addColumn<qreal>("scale");
    // The default font cuts the 49-pixel time-base captions; a desktop font
    // a third or a half larger cuts the shorter ones too.
    QTest::newRow("default font") << 1.0;
    QTest::newRow("larger font") << 4.0 / 3.0;
    QTest::newRow("much larger font") << 1.5;
}

// Builds the window under a given application font and checks three things: the layout has not
// moved, each caption fits by two independent measures, and the font was not reduced further than
// needed.
void TestAccessibility::captionsFit()
{
    QFETCH(qreal, scale);
    QFont base = m_defaultFont;
    if (scale != 1.0)
        base.setPointSizeF(m_defaultFont.pointSizeF() * scale);
    // Set before the window is built, so that its constructor already meets the font under test.
    // The window is never shown; geometry and fonts are read as constructed.
    QApplication::setFont(base);
    const Form1 form;
    const QFont used = form.font();
    QCOMPARE(used.family(), base.family());
    // The window may go below the desktop's size to make its captions fit, but never above it, and
    // it keeps the family.
    QVERIFY(used.pointSizeF() <= base.pointSizeF());

    const QList<QWidget *> controls = captionedControls(const_cast<Form1 &>(form));
    // Guards the loop below, which would pass without checking anything if no controls were found.
    QVERIFY(controls.size() >= 18);
    for (const QWidget *control : controls) {
        // The object name is the key into the layout table, so a captioned control has to carry
        // the name it has there.
        const QString name = control->objectName();
        // The layout stays as it is whatever the font.
        QCOMPARE(control->geometry(), controls::pixelRect(controls::byName(name.toLatin1().constData())));
        QCOMPARE(control->font(), used);
        const int needed = captionWidth(*control, control->font());
        QVERIFY2(needed <= control->width(),
                 qPrintable(QStringLiteral("%1 \"%2\" needs %3 px of %4 at %5 pt")
                                    .arg(name, captionOf(control))
                                    .arg(needed)
                                    .arg(control->width())
                                    .arg(used.pointSizeF())));
        // The style's own room for the text agrees.
        const int advance = control->fontMetrics().horizontalAdvance(captionOf(control));
        // A word-wrapped label is left out of this second check: its text may run over several
        // lines, so the length of the whole text on one line says nothing about whether it fits.
        if (!qobject_cast<const QLabel *>(control) || !static_cast<const QLabel *>(control)->wordWrap())
            QVERIFY2(advance <= drawnRoom(control),
                     qPrintable(QStringLiteral("%1 \"%2\": %3 px of text in %4 px")
                                        .arg(name, captionOf(control))
                                        .arg(advance)
                                        .arg(drawnRoom(control))));
    }

    // Not smaller than it has to be: one step up, some caption is cut.
    if (used.pointSizeF() < base.pointSizeF()) {
        // Only needed if the window shrank the font. With 12 pt asked for and 9 pt used, one step
        // above 9 must cut at least one caption; if none is cut, the window gave up size it could
        // have kept.
        QFont larger = used;
        larger.setPointSizeF(used.pointSizeF() + CaptionFontStep);
        bool someCut = false;
        for (const QWidget *control : controls)
            someCut = someCut || captionWidth(*control, larger) > control->width();
        QVERIFY2(someCut, qPrintable(QStringLiteral("%1 pt fits too").arg(larger.pointSizeF())));
    }
}

void TestAccessibility::textContrast_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("desktop palette") << false;
    QTest::newRow("dark palette") << true;
}

// Every caption drawn against what lies behind it: the control grabbed
// with and without its text; the pixels that differ are the text's.
void TestAccessibility::textContrast()
{
    QFETCH(bool, dark);
    if (dark) {
        // Fusion paints from the palette, whereas a native style may follow the platform's own
        // colours. Both are set before the form is built, and cleanup takes them back.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *text2 = form.findChild<QLineEdit *>(QStringLiteral("Text2"));
    // A caption that is empty is skipped by the loop below, so the field gets a text to be
    // measured.
    text2->setText(QStringLiteral("255"));
    // A status as the window writes it.
    form.findChild<QLabel *>(QStringLiteral("Label1"))->setText(text(status::OpenFailed));
    // No text cursor blinks in the grabs.
    form.findChild<QWidget *>(QStringLiteral("Picture1"))->setFocus();

    QList<QWidget *> controls = captionedControls(form);
    controls << text2 << form.findChild<QLineEdit *>(QStringLiteral("Text6"));
    for (QWidget *control : controls) {
        const QString caption = captionOf(control);
        // Disabled controls are passed over, as WCAG sets no contrast minimum for inactive ones.
        if (caption.isEmpty() || !control->isEnabled())
            continue;
        // RGB32 drops the alpha channel, so two pixels compare by colour alone. Children drawn
        // along with a frame look the same in both grabs and cancel out, which leaves the frame's
        // own title. The caption is restored before any check, as a check may leave the function.
        const QImage withText = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        setCaption(control, QString());
        const QImage behind = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        setCaption(control, caption);
        QCOMPARE(withText.size(), behind.size());

        // The strongest pixel stands for the text colour, because smoothed edges are mixtures with
        // the background: a glyph with edges at 2 : 1 and a core at 12 : 1 counts as 12.
        double best = 0;
        int textPixels = 0;
        for (int y = 0; y < withText.height(); ++y) {
            for (int x = 0; x < withText.width(); ++x) {
                const QRgb drawn = withText.pixel(x, y);
                const QRgb under = behind.pixel(x, y);
                if (drawn == under)
                    continue;
                ++textPixels;
                best = std::max(best, contrast(drawn, under));
            }
        }
        const QString what = QStringLiteral("%1 \"%2\"").arg(control->objectName(), caption);
        // Text in exactly the colour of its background changes no pixel; this reports it as
        // missing, apart from text that is merely too faint.
        QVERIFY2(textPixels > 0, qPrintable(what + QStringLiteral(" draws no text")));
        // 4.5 : 1 is the WCAG level AA minimum for text of normal size.
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1: contrast %2 : 1").arg(what).arg(best, 0, 'f', 2)));
    }

    // The status line keeps its pale yellow, so it needs its own text colour.
    auto *label1 = form.findChild<QLabel *>(QStringLiteral("Label1"));
    // The yellow must be the same in both rows. The dark palette's white text on it would reach
    // only about 1.03 : 1, while black reaches about 20 : 1, so the label cannot take its text
    // colour from the desktop.
    QCOMPARE(label1->palette().color(QPalette::Window), QColor(255, 255, 192));
    QVERIFY(contrast(label1->palette().color(QPalette::WindowText).rgb(), qRgb(255, 255, 192)) >= 4.5);
    // The rest follows the desktop.
    auto *command1 = form.findChild<QPushButton *>(QStringLiteral("Command1"));
    QCOMPARE(command1->palette().color(QPalette::ButtonText), QApplication::palette().color(QPalette::ButtonText));
    QCOMPARE(text2->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

// Checks texts that come from Qt and not from the program: the OK button of a message box and the
// context menu of a line edit.
void TestAccessibility::qtTextsInChinese()
{
    QTranslator translator;
    QVERIFY(installQtTranslations(translator));
    Form1 form;
    // No device exists at this path, so opening it fails and the message box comes up.
    form.setDevicePath(QByteArrayLiteral("/nonexistent/quorvel-a11y-tty"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The failed open's box.
    QString okText;
    QString boxText;
    // Has to be arranged before the click, since click() does not return until the modal box is
    // closed. The function answers false while no message box is up, and it writes to locals by
    // reference, so they must outlive it.
    whenShown([&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return false;
        boxText = box->text();
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            okText = ok->text();
        // Closes the box whether or not an OK button was found; without it the click below would
        // not return. A missing button leaves okText empty, and the comparison after the click
        // fails.
        box->done(QMessageBox::Ok);
        return true;
    });
    form.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    QVERIFY(boxText.startsWith(text(status::OpenFailed)));
    QCOMPARE(okText, text("确定"));

    // A line edit's own menu.
    auto *text2 = form.findChild<QLineEdit *>(QStringLiteral("Text2"));
    // createStandardContextMenu hands the menu to the caller. Being declared after the form, it is
    // also destroyed before it.
    const std::unique_ptr<QMenu> menu(text2->createStandardContextMenu());
    QStringList items;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            items << action->text();
    QVERIFY(items.size() >= 5);
    // The range covers the CJK Unified Ideographs. One such character is enough, so an item that
    // also shows a Latin shortcut letter passes, and one left in English fails.
    const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (const QString &item : items)
        QVERIFY2(item.contains(chinese), qPrintable(item));

    // The translator belongs to the application as a whole; left installed, it would still apply
    // to the tests that follow.
    QCoreApplication::removeTranslator(&translator);
}

void TestAccessibility::escapeClosesMessageBox()
{
    Form1 form;
    form.setDevicePath(QByteArrayLiteral("/nonexistent/quorvel-a11y-tty"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Two flags keep two failures apart: no box came up at all, or one came up and ignored Escape.
    bool shown = false;
    bool closedByEscape = false;
    whenShown([&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return false;
        shown = true;
        QTest::keyClick(box, Qt::Key_Escape);
        closedByEscape = !box->isVisible();
        // If Escape did nothing, the box is closed by hand, so that the click returns and the test
        // fails instead of hanging.
        if (!closedByEscape)
            box->done(QMessageBox::Ok);
        return true;
    });
    form.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    QVERIFY(shown);
    QVERIFY(closedByEscape);
}

void TestAccessibility::arrowKeysMoveCursorTheirWay_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    // Where "to" equals "from", the cursor is already at an end of the range and the key must
    // leave it there, neither wrapping round nor going beyond.
    QTest::addColumn<int>("to");
    QTest::newRow("Right from 0") << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("Right from 10") << 10 << int(Qt::Key_Right) << 11;
    QTest::newRow("Left from 10") << 10 << int(Qt::Key_Left) << 9;
    QTest::newRow("Left stops at 0") << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("Right stops at the end") << 400 << int(Qt::Key_Right) << 400;
    QTest::newRow("Home") << 10 << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << 10 << int(Qt::Key_End) << 400;
}

// Keys go to the window as the keyboard sends them and reach the scroll bar
// through the focus.
void TestAccessibility::arrowKeysMoveCursorTheirWay()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    Form1 form;
    form.show();
    // Waits for the window to be active, not just exposed: a widget gets the keyboard focus only
    // in the active window, and both hasFocus and the key press below depend on it.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *scroll = form.findChild<QScrollBar *>(QStringLiteral("HScroll2"));
    auto *text6 = form.findChild<QLineEdit *>(QStringLiteral("Text6"));
    // The End row and the stop at 400 take this maximum for granted.
    QCOMPARE(scroll->maximum(), 400);
    scroll->setValue(from);
    scroll->setFocus();
    QVERIFY(scroll->hasFocus());
    // The thumb sits further right for a larger value, so Right means larger.
    QCOMPARE(scroll->isRightToLeft(), false);
    QCOMPARE(scroll->invertedControls() && scroll->invertedAppearance(), false);

    const QString before = text6->text();
    QTest::keyClick(form.windowHandle(), Qt::Key(key));
    QCOMPARE(scroll->value(), to);
    // A move has to show in the readout as well, not just in the scroll bar's value. At the stops
    // nothing moves, so no change is asked for.
    if (to != from)
        QVERIFY(text6->text() != before);
}

void TestAccessibility::focusMarks_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("cursor scroll bar") << QStringLiteral("HScroll2");
    QTest::newRow("plot") << QStringLiteral("Picture1");
}

// Compares three grabs of one control: without focus, after Tab has reached it, and after the
// focus has left. The second must differ from the first, and the third must equal it pixel for
// pixel, so no trace of the mark may remain.
void TestAccessibility::focusMarks()
{
    QFETCH(QString, name);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    form.findChild<QWidget *>(QStringLiteral("Command4"))->setFocus();
    const QImage unfocused = control->grab().toImage();

    // Tab and Shift+Tab reach it as any other stop.
    QWidget *before = control->previousInFocusChain();
    // Starting from the control's neighbour in the focus chain, a single Tab should land on it
    // wherever it stands in the order.
    before->setFocus();
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    QVERIFY(control->hasFocus());
    const QImage focused = control->grab().toImage();
    QVERIFY2(focused != unfocused, "no focus mark");

    form.findChild<QWidget *>(QStringLiteral("Command4"))->setFocus();
    QCOMPARE(control->grab().toImage(), unfocused);
}

void TestAccessibility::plotMenuFromKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TestAccessibility::plotMenuFromKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget *picture1 = form.findChild<QWidget *>(QStringLiteral("Picture1"));
    picture1->setFocus();

    // Filled in by the function below while the menu is up. The checks right after the key press
    // read them at once, so they rely on the menu having opened and closed during that press.
    int menusShown = 0;
    bool closedByEscape = false;
    QStringList items;
    const auto answer = [&] {
        // Escape once the menu is up, as a person would press it.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popupIsUp(menu))
            return false;
        ++menusShown;
        for (const QAction *action : menu->actions())
            items << action->text();
        QTest::keyClick(menu, Qt::Key_Escape);
        closedByEscape = !menu->isVisible();
        if (!closedByEscape)
            menu->close();
        return true;
    };
    whenShown(answer);
    QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(menusShown, 1);
    QVERIFY(closedByEscape);
    // Joining the items accepts the caption as a part of a longer entry too.
    QVERIFY(items.contains(text(caption::SavePicture)) || items.join(QString()).contains(text(caption::SavePicture)));
    // One key press, one menu: nothing the key left behind opens a second
    // one (it would be up once the event loop has come round), and the
    // focus comes back to the plot.
    QVERIFY(eventLoopRoundTrip());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(menusShown, 1);
    // The focus may return a little after the menu has gone, so this waits for it instead of
    // checking once.
    QTRY_VERIFY2_WITH_TIMEOUT(picture1->hasFocus(), "the focus back on Picture1 after the menu closed",
                              ConditionDeadlineMs);
}

void TestAccessibility::menuItemsNamedAtEveryOpening_data()
{
    QTest::addColumn<QString>("owner"); // whose context menu: a control, the spectrum or the overview window

    QTest::newRow("Command2's menu") << QStringLiteral("Command2");
    QTest::newRow("Picture1's menu") << QStringLiteral("Picture1");
    QTest::newRow("the spectrum window's menu") << QStringLiteral("spectrum");
    QTest::newRow("the overview window's menu") << QStringLiteral("overview");
}

// The items the rooms keep (自动重连, saving, the cursors, browsing, the
// spectrum, the overview) appear in a new menu at each opening: each time every item is
// heard by its name, from the menu it is in.
void TestAccessibility::menuItemsNamedAtEveryOpening()
{
    QFETCH(QString, owner);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget *widget = form.findChild<QWidget *>(owner);
    if (owner == QLatin1String("spectrum")) {
        // The spectrum window is opened through its entry among the form's actions, found by its
        // text. It is then looked up as a child of the form, so it has to be parented there. The
        // overview is opened by a direct call instead.
        for (QAction *action : form.actions()) {
            if (action->text() == text(caption::SpectrumEntry))
                action->trigger();
        }
        widget = form.findChild<SpectrumWindow *>();
        QVERIFY(widget);
        QTRY_VERIFY(widget->isVisible());
    } else if (owner == QLatin1String("overview")) {
        form.overview().open();
        widget = form.overview().window();
        QVERIFY(widget);
        QTRY_VERIFY(widget->isVisible());
    }
    // Also catches an owner that is neither a control's name nor one of the two windows.
    QVERIFY(widget);

    // One opening would not be enough: an interface left over from an earlier menu can only show
    // from the second on. Both results start afresh each time, so if no menu comes up, items stays
    // 0 and the check fails.
    for (int opening = 1; opening <= 3; ++opening) {
        QStringList unnamed;
        int items = 0;
        whenShown([&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            items = int(menu->actions().size());
            // Read while the menu is still open; closing comes after.
            unnamed = unnamedItems(*menu, QStringLiteral("opening %1").arg(opening));
            menu->close();
            return true;
        }, 30000);
        openContextMenu(widget);
        QVERIFY(items > 1);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    }
}

void TestAccessibility::accessibleNames()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The root of the tree walks below. Qt's accessibility cache owns the interfaces, so none is
    // deleted here.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name), text(caption::WindowTitle));

    struct Expected
    {
        const char *object;
        QAccessible::Role role;
        const char *name;
    };
    const Expected expected[] = {
        {"Text2", QAccessible::EditableText, "最新采样值"},
        {"Text6", QAccessible::EditableText, "光标读数"},
        {"Picture1", QAccessible::Client, "波形"},
        {"HScroll2", QAccessible::ScrollBar, "光标位置"},
    };
    QStringList heard;
    for (const Expected &e : expected) {
        QWidget *widget = form.findChild<QWidget *>(QLatin1String(e.object));
        QAccessibleInterface *node = findInTree(window, widget);
        QVERIFY2(node, e.object);
        QCOMPARE(node->text(QAccessible::Name), text(e.name));
        heard << node->text(QAccessible::Name);
        // Client in the table means that the role is left unchecked, as for the plot; the other
        // three must match exactly.
        if (e.role != QAccessible::Client)
            QCOMPARE(node->role(), e.role);
    }
    // Four different names, none of them a bare role.
    QCOMPARE(QSet<QString>(heard.begin(), heard.end()).size(), 4);

    // Label4 is Text6's label.
    QAccessibleInterface *readout = findInTree(window, form.findChild<QWidget *>(QStringLiteral("Text6")));
    QAccessibleInterface *label4 = findInTree(window, form.findChild<QWidget *>(QStringLiteral("Label4")));
    QVERIFY(label4);
    QCOMPARE(label4->text(QAccessible::Name), text(caption::ReadoutLabel));
    // Any one of the relations may be the label, and they are compared by the object behind them.
    bool labelled = false;
    for (const auto &relation : readout->relations(QAccessible::Label))
        labelled = labelled || relation.first->object() == label4->object();
    QVERIFY(labelled);

    // The plot says what it shows.
    QAccessibleInterface *plot = findInTree(window, form.findChild<QWidget *>(QStringLiteral("Picture1")));
    QVERIFY(!plot->text(QAccessible::Description).isEmpty());
    QVERIFY(plot->state().focusable);
}

// Each time base appears once and each range twice; the vertical span depends on the range alone:
// 200 gives 150 units, 625 gives 250 and 800 gives 300.
void TestAccessibility::plotDescriptionFollowsSpans_data()
{
    QTest::addColumn<QString>("timeBase");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("ySpan");
    QTest::newRow("1ms, 200") << "Option14" << "Option4" << 150;
    QTest::newRow("4ms, 800") << "Option3" << "Option6" << 300;
    QTest::newRow("8ms, 625") << "Option1" << "Option5" << 250;
    QTest::newRow("16ms, 200") << "Option2" << "Option4" << 150;
    QTest::newRow("32ms, 625") << "Option15" << "Option5" << 250;
    QTest::newRow("64ms, 800") << "Option16" << "Option6" << 300;
}

void TestAccessibility::plotDescriptionFollowsSpans()
{
    QFETCH(QString, timeBase);
    QFETCH(QString, range);
    QFETCH(int, ySpan);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *timeOption = form.findChild<QRadioButton *>(timeBase);
    auto *rangeOption = form.findChild<QRadioButton *>(range);
    QTest::mouseClick(timeOption, Qt::LeftButton);
    QTest::mouseClick(rangeOption, Qt::LeftButton);
    // Makes sure the click has reached the session before the description is read, so that a
    // failure below concerns the wording.
    QCOMPARE(form.session().shown().ySpan(), ySpan);

    QAccessibleInterface *plot = QAccessible::queryAccessibleInterface(
            form.findChild<QWidget *>(QStringLiteral("Picture1")));
    const QString description = plot->text(QAccessible::Description);
    // The time base is the option's own caption and the horizontal span comes from the session, so
    // the description must agree with both; the vertical span comes from the table. The first row
    // therefore expects 150 as the vertical figure.
    const QString expected = QStringLiteral("时基 %1（%2 单位），纵向 %3 单位，采样间隔 0.08ms")
                                     .arg(timeOption->text())
                                     .arg(form.session().shown().xSpan())
                                     .arg(ySpan);
    QCOMPARE(description, expected);
}

// At a whole scale factor every picture pixel becomes a square of equal
// pixels: nearest neighbour, no blur.
void TestAccessibility::plotScaledWithoutBlur()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *picture1 = qobject_cast<QFrame *>(form.findChild<QWidget *>(QStringLiteral("Picture1")));
    QVERIFY(picture1);
    // The plot draws a mark while it has the focus, which would count as wrong pixels below, so
    // the focus goes elsewhere first.
    form.findChild<QWidget *>(QStringLiteral("Text2"))->setFocus();
    const QImage plot = form.findChild<PlotView *>(QStringLiteral("Picture1"))->surface().image().convertToFormat(QImage::Format_RGB32);
    const QRect inside = picture1->contentsRect();
    // The picture must fill the inside of the frame one to one; the pixel arithmetic below rests
    // on that.
    QCOMPARE(inside.size(), plot.size());

    for (const int factor : {2, 3}) {
        // The image has factor times the pixels in each direction, and its device pixel ratio
        // makes the widget paint at its usual logical size. With factor 2 and the inside starting
        // at (1, 1), picture pixel (5, 3) must fill columns 12 and 13 of rows 8 and 9.
        QImage scaled(picture1->size() * factor, QImage::Format_RGB32);
        scaled.setDevicePixelRatio(factor);
        picture1->render(&scaled);
        int wrong = 0;
        for (int y = 0; y < plot.height(); ++y)
            for (int x = 0; x < plot.width(); ++x)
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        if (scaled.pixel((inside.x() + x) * factor + dx, (inside.y() + y) * factor + dy)
                            != plot.pixel(x, y))
                            ++wrong;
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("factor %1: %2 pixels not the picture's").arg(factor).arg(wrong)));
    }
}

// Supplies main with an application object. The include after it is needed because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
