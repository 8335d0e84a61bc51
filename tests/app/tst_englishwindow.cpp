// The window under --language en as a person and a screen reader meet it:
// its controls, the status line, tooltips, accessible names and
// descriptions, Command2's and Picture1's menus with their submenus, and
// the boxes, dialogs and windows they open. No text shown may hold any
// Chinese text of translations/quorvel_en.ts; each place is reached (a
// piece of its English is among what was shown), so a walk that misses it
// fails too.
#include "window/devicewindow.h"
#include "support/ownsettings.h"

#include "app/commandline.h"
#include "app/translations.h"
#include "support/popups.h"
#include "window/captions.h"
#include "app/settingskeys.h"
#include "window/frequencywindow.h"
#include "window/measurementpanel.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolTip>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One character is enough. The ranges are 0x3000 to 0x9fff (CJK punctuation, kana and ideographs)
// and 0xff00 to 0xffef (full-width forms), both ends included. Signs below 0x3000, such as a
// degree sign or a multiplication sign, do not count, and an empty text gives false.
bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9fff) || (c.unicode() >= 0xff00 && c.unicode() <= 0xffef))
            return true;
    }
    return false;
}

// The Chinese source texts of the translation file, each cut at its
// placeholders into the pieces a shown text built from it would hold.
QStringList chinesePieces()
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/translations/quorvel_en.ts"));
    // An unreadable file yields no pieces, and with none holdingChinese() could find nothing and
    // every text would pass. initTestCase() therefore demands more than 50.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList pieces;
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    QXmlStreamReader xml(&file);
    // atEnd() also turns true after a parse error, so a malformed file ends the loop with the
    // pieces read up to there.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("source"))
            continue;
        // A source of the form "A%1B" gives the two pieces "A" and "B". The shown text has a value
        // where %1 stood, so the uncut source would never be found in it.
        for (const QString &piece : xml.readElementText().split(placeholder, Qt::SkipEmptyParts)) {
            // Pieces without Chinese, such as a unit or a colon left between two placeholders, are
            // dropped, since correct English texts hold them too. Each piece is kept once.
            if (hasChinese(piece) && !pieces.contains(piece))
                pieces << piece;
        }
    }
    return pieces;
}

// The English of a window text up to its first placeholder (a file
// filter's first filter): what a place reached shows of it.
QString englishPiece(const char *source)
{
    // The text is translated first and cut afterwards. "Level %1 V" would give "Level", and
    // "Images (*.png);;All (*)" would give "Images (*.png)". A text that begins with its
    // placeholder gives an empty piece, which nothingShownIsChinese() rejects.
    return text(source).section(QLatin1Char('%'), 0, 0).section(QStringLiteral(";;"), 0, 0).trimmed();
}

// Every text shown, with where it was shown.
class ShownTexts
{
public:
    struct Shown
    {
        // Used only in the failure message: a path of widget names or accessible roles, ending in
        // the kind of text.
        QString where;
        QString text;
    };

    void add(const QString &where, const QString &shown)
    {
        // Empty texts are left out, so callers can pass every property unchecked and count() tells
        // how many texts there really were.
        if (!shown.isEmpty())
            m_shown.append({where, shown});
    }

    // A window and every visible widget in it: captions, texts, tooltips,
    // the actions they carry, and what the accessibility tree says of it.
    void addWindow(QWidget &window, const QString &where)
    {
        // findChildren() goes down the whole tree but leaves out the window itself, hence the list
        // starts with it. Windows that are children of this one are in the list too.
        QList<QWidget *> widgets{&window};
        widgets += window.findChildren<QWidget *>();
        for (QWidget *widget : std::as_const(widgets)) {
            // isVisible() is also false when a parent is hidden, so a window gathered before it is
            // shown, or after it is closed, would give no widget texts at all.
            if (!widget->isVisible())
                continue;
            const QString at = where + QLatin1Char('/') + widgetName(widget);
            // A plain widget's windowTitle() is displayed nowhere, so only real windows have
            // theirs taken.
            if (widget->isWindow())
                add(at + QStringLiteral(" title"), widget->windowTitle());
            add(at + QStringLiteral(" tooltip"), widget->toolTip());
            add(at + QStringLiteral(" status tip"), widget->statusTip());
            add(at + QStringLiteral(" what's this"), widget->whatsThis());
            add(at + QStringLiteral(" accessible name"), widget->accessibleName());
            add(at + QStringLiteral(" accessible description"), widget->accessibleDescription());
            addContents(*widget, at);
            for (QAction *action : widget->actions())
                addAction(*action, at);
        }
        // A second pass through the accessibility tree finds texts that belong to no widget
        // property, such as those an interface composes itself. The visibility check above does
        // not apply to it.
        addAccessible(QAccessible::queryAccessibleInterface(&window), where + QStringLiteral(" (accessible)"), 0);
    }

    // A menu's items, those of its submenus too, and what a screen reader
    // is told of each.
    void addMenu(QMenu &menu, const QString &where)
    {
        add(where + QStringLiteral(" title"), menu.title());
        for (QAction *action : menu.actions()) {
            addAction(*action, where);
            // Submenus are read through their actions, so they need not be opened. Each recursion
            // also asks for the submenu's own accessible interface.
            if (action->menu())
                addMenu(*action->menu(), where + QLatin1Char('/') + action->text());
        }
        addAccessible(QAccessible::queryAccessibleInterface(&menu), where + QStringLiteral(" (accessible)"), 0);
    }

    // A name the user gave (a file, a device), taken out of every text
    // before it is looked at.
    void exceptName(const QString &name) { m_names << name; }

    // The texts holding a Chinese piece, one a line.
    QStringList holdingChinese(const QStringList &pieces) const
    {
        QStringList found;
        for (const Shown &s : m_shown) {
            // The names are taken out of a copy, so the message below can still quote the whole
            // text as it was shown.
            QString shown = s.text;
            for (const QString &name : m_names)
                shown.remove(name);
            for (const QString &piece : pieces) {
                if (shown.contains(piece)) {
                    found << QStringLiteral("%1: \"%2\" holds \"%3\"").arg(s.where, s.text, piece);
                    // One line for each text is enough: the first piece found is reported and the
                    // rest are not looked for.
                    break;
                }
            }
        }
        return found;
    }

    // A plain, case-sensitive search in the texts as they were shown. Unlike holdingChinese() it
    // does not take the excepted names out first.
    bool anyHolds(const QString &piece) const
    {
        for (const Shown &s : m_shown) {
            if (s.text.contains(piece))
                return true;
        }
        return false;
    }

    qsizetype count() const { return m_shown.size(); }

private:
    static QString widgetName(const QWidget *widget)
    {
        // Widgets without an object name go by their class name, so a failure can still be traced
        // to a kind of widget.
        return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                              : widget->objectName();
    }

    void addContents(QWidget &widget, const QString &at)
    {
        // The casts are independent tests and not a chain, so a widget fitting several of them
        // gives all its texts. The parts inside a compound widget, such as a spin box's line edit,
        // are visited on their own by addWindow() as well.
        if (const auto *button = qobject_cast<QAbstractButton *>(&widget))
            add(at, button->text());
        if (const auto *label = qobject_cast<QLabel *>(&widget))
            add(at, label->text());
        if (const auto *edit = qobject_cast<QLineEdit *>(&widget)) {
            add(at, edit->text());
            add(at + QStringLiteral(" placeholder"), edit->placeholderText());
        }
        if (const auto *frame = qobject_cast<QGroupBox *>(&widget))
            add(at, frame->title());
        if (const auto *combo = qobject_cast<QComboBox *>(&widget)) {
            // All items are read, since a closed combo box shows only the current one and an
            // untranslated entry further down would be missed.
            for (int i = 0; i < combo->count(); ++i)
                add(at + QStringLiteral(" item"), combo->itemText(i));
        }
        if (const auto *spin = qobject_cast<QAbstractSpinBox *>(&widget))
            add(at, spin->text());
        // The detailed text is normally folded away behind a button, so no visible child need hold
        // it. It is read from the box itself.
        if (const auto *box = qobject_cast<QMessageBox *>(&widget)) {
            add(at, box->text());
            add(at + QStringLiteral(" informative"), box->informativeText());
            add(at + QStringLiteral(" detailed"), box->detailedText());
        }
    }

    void addAction(QAction &action, const QString &at)
    {
        if (action.isSeparator())
            return;
        const QString where = at + QStringLiteral(" action");
        add(where, action.text());
        // An action without a tooltip of its own returns its text here, so the same words may be
        // recorded twice, which does no harm.
        add(where + QStringLiteral(" tooltip"), action.toolTip());
        add(where + QStringLiteral(" status tip"), action.statusTip());
        add(where + QStringLiteral(" what's this"), action.whatsThis());
    }

    void addAccessible(QAccessibleInterface *node, const QString &where, int depth)
    {
        // An object may have no accessible interface, or one no longer valid. Depth starts at 0,
        // so at most 13 levels are read, which also ends the walk should a tree lead back into
        // itself.
        if (!node || !node->isValid() || depth > 12)
            return;
        // The path is built from role numbers in hexadecimal, not from names: a push button is 2b.
        // The nodes' names are the very texts under test.
        const QString at = where + QLatin1Char('/') + QString::number(int(node->role()), 16);
        add(at + QStringLiteral(" name"), node->text(QAccessible::Name));
        add(at + QStringLiteral(" description"), node->text(QAccessible::Description));
        add(at + QStringLiteral(" help"), node->text(QAccessible::Help));
        add(at + QStringLiteral(" value"), node->text(QAccessible::Value));
        for (int i = 0; i < node->childCount(); ++i)
            addAccessible(node->child(i), at, depth + 1);
    }

    QList<Shown> m_shown;
    QStringList m_names;
};

// A fresh window on a pseudo-terminal, and what it showed.
struct Scene : DeviceWindow
{
    // Everything a place shows gathers here, menus passed through on the way included. It lives as
    // long as the scene, so one place's texts never count for another.
    ShownTexts shown;

    void addWindow(const QString &where) { shown.addWindow(form, where); }

    // The next modal box or dialog that opening brings up, gathered and
    // then dismissed; false when none came.
    bool addNextDialog(const QString &where, const std::function<void()> &opening)
    {
        bool seen = false;
        // Set up before opening() is called, because a modal dialog keeps opening() from returning
        // until it is dismissed. The dialog has to be read and closed from inside that call.
        whenShown([this, where, &seen] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // False means that the dialog is not there yet. An invisible one counts as absent,
            // since addWindow() would skip all its widgets.
            if (!dialog || !dialog->isVisible())
                return false;
            seen = true;
            // Gathered before reject(), which hides the dialog and with it every text addWindow()
            // looks for. Rejecting cancels, so a save dialog writes nothing, and it lets opening()
            // return.
            shown.addWindow(*dialog, where);
            dialog->reject();
            return true;
        }, 30000);
        opening();
        return seen;
    }

    // The widget's context menu, gathered and closed; then, when an item
    // is named, that item triggered.
    bool addContextMenu(QWidget *widget, const QString &where, const char *item = nullptr)
    {
        QAction *chosen = nullptr;
        bool seen = false;
        // As in addNextDialog(), the callback must be in place before the menu opens, since a menu
        // may run its own event loop until it is closed.
        whenShown([this, where, item, &chosen, &seen] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            seen = true;
            shown.addMenu(*menu, where);
            // Items are looked up by their translated text, so an entry whose translation differs
            // from what the menu shows is not found, and the method returns false.
            if (item)
                chosen = menuAction(menu, text(item));
            // The menu is closed before the item is triggered. The item may open a modal dialog
            // that stays until dismissed, and an open popup would hold the mouse and keyboard
            // meanwhile.
            menu->close();
            if (chosen)
                chosen->trigger();
            return true;
        }, 30000);
        openContextMenu(widget);
        // Without an item it is enough that the menu came up. With one, the item must have been
        // found as well.
        return seen && (!item || chosen);
    }

    // A dialog opened from an item of Picture1's menu.
    bool addPlotMenuDialog(const char *item, const QString &where)
    {
        // Two waits are nested: the outer one for the dialog, the inner one for the menu. The
        // inner triggers the item, the dialog opens within that trigger, and the outer reads and
        // rejects it, after which both calls return. A QVERIFY failing in here leaves only the
        // lambda, but the test is marked failed.
        return addNextDialog(where, [this, item] { QVERIFY(addContextMenu(picture1, QStringLiteral("Picture1 menu"), item)); });
    }

    // Connected, a square wave swept, sampling stopped again.
    bool capture()
    {
        if (!connectAndStart() || !feed(squareWave(1200, 40, 60, 190)))
            return false;
        // The same button that started the sampling stops it.
        command1->click();
        // Exactly one byte is read and must be the stop's "d", so whatever connectAndStart() made
        // the window send has to have been read by then.
        return receive(1) == "d";
    }
};

// One row of the test: how to get to a place, and the text that proves it was reached.
struct Place
{
    const char *name;
    // The untranslated source text. englishPiece() translates it when the row runs, once the
    // language is set.
    const char *reached; // a window text the place shows
    // Returns nothing: a check failing inside only ends the function, so the caller has to ask
    // QTest whether the test has failed.
    std::function<void(Scene &)> play;
};

const std::vector<Place> &places()
{
    // Built once and shared by the data function and the test, so a row's index means the same
    // place in both.
    static const std::vector<Place> all{
        {"the window at start", caption::PlotDescription, [](Scene &s) { s.addWindow(QStringLiteral("Form1")); }},
        {"Command1 with the port closed", message::ConnectFirst,
         [](Scene &s) {
             QVERIFY(s.addNextDialog(QStringLiteral("box"), [&s] { s.command1->click(); }));
             // Compared once the box is gone, since addNextDialog() returns only after it was
             // dismissed.
             QCOMPARE(s.status(), text(status::PortNotOpen));
             s.addWindow(QStringLiteral("Form1"));
         }},
        {"a device that cannot be opened", message::HowToChoosePort,
         [](Scene &s) {
             s.form.setDevicePath("/nonexistent/quorvel-english-tty");
             // The path appears in the box or status as given and is no text of the program, so it
             // is excepted before anything is checked.
             s.shown.exceptName(QStringLiteral("/nonexistent/quorvel-english-tty"));
             QVERIFY(s.addNextDialog(QStringLiteral("box"), [&s] { s.command2->click(); }));
             QCOMPARE(s.status(), text(status::OpenFailed));
             s.addWindow(QStringLiteral("Form1"));
         }},
        {"connected and sampling", status::Started,
         [](Scene &s) {
             s.command2->click();
             // Connecting sends a "d" of its own. It is read here so that the next receive(1) gets
             // the "o" of the start and not this byte.
             QCOMPARE(s.receive(1), QByteArray("d"));
             s.addWindow(QStringLiteral("Form1 connected"));
             s.command1->click();
             QCOMPARE(s.receive(1), QByteArray("o"));
             QVERIFY(s.feed(squareWave(300, 40, 60, 190)));
             s.addWindow(QStringLiteral("Form1 sampling"));
             s.command1->click();
             s.addWindow(QStringLiteral("Form1 stopped"));
             s.command2->click();
             s.addWindow(QStringLiteral("Form1 disconnected"));
         }},
        {"leaving while connected", message::DisconnectFirst,
         [](Scene &s) {
             s.command2->click();
             QVERIFY(s.addNextDialog(QStringLiteral("box"), [&s] { s.command3->click(); }));
         }},
        {"the device lost", status::ConnectionLost,
         [](Scene &s) {
             QVERIFY(s.connectAndStart());
             s.device.closeMaster();
             // The window learns of the loss through its event loop, some time after the master
             // end closes, hence a wait instead of a single comparison.
             QTRY_COMPARE_WITH_TIMEOUT(s.status(), text(status::ConnectionLost), 30000);
             s.addWindow(QStringLiteral("Form1"));
         }},
        {"the device lost, waiting for it", status::WaitingForDevice,
         [](Scene &s) {
             // Waited for behind a link of the test's own: the terminal's
             // number comes back at once for another test's device, which
             // the window would take for this one come back.
             s.form.setDevicePath(s.device.path());
             s.shown.exceptName(QString::fromLocal8Bit(s.device.path()));
             // Switched on before the device goes. The same loss then ends in WaitingForDevice,
             // where the place before this one ends in ConnectionLost.
             QVERIFY(s.addContextMenu(s.command2, QStringLiteral("Command2 menu"), caption::AutoReconnect));
             QVERIFY(s.connectAndStart());
             s.device.closeMaster();
             QTRY_COMPARE_WITH_TIMEOUT(s.status(), text(status::WaitingForDevice), 30000);
             s.addWindow(QStringLiteral("Form1"));
         }},
        {"Command2's menu", caption::AutoReconnect,
         [](Scene &s) { QVERIFY(s.addContextMenu(s.command2, QStringLiteral("Command2 menu"))); }},
        {"another port's dialog", caption::DevicePathPrompt,
         [](Scene &s) {
             // The same nesting as addPlotMenuDialog(), written out because that helper is tied to
             // Picture1.
             QVERIFY(s.addNextDialog(QStringLiteral("dialog"), [&s] {
                 QVERIFY(s.addContextMenu(s.command2, QStringLiteral("Command2 menu"), caption::OtherPort));
             }));
         }},
        {"Picture1's menu and its submenu", caption::RisingEdge,
         [](Scene &s) { QVERIFY(s.addContextMenu(s.picture1, QStringLiteral("Picture1 menu"))); }},
        {"the trigger level dialog", caption::HysteresisPrompt,
         [](Scene &s) { QVERIFY(s.addPlotMenuDialog(caption::TriggerLevel, QStringLiteral("dialog"))); }},
        {"the trigger's submenu of positions", caption::TriggerAtCentre,
         [](Scene &s) { QVERIFY(s.addContextMenu(s.picture1, QStringLiteral("Picture1 menu"))); }},
        {"the trigger holdoff dialog", caption::HoldoffPrompt,
         [](Scene &s) { QVERIFY(s.addPlotMenuDialog(caption::Holdoff, QStringLiteral("dialog"))); }},
        {"the measurement box", caption::DutyCycle,
         [](Scene &s) {
             // A sweep is captured first so that the box has samples to measure.
             QVERIFY(s.capture());
             QVERIFY(s.addPlotMenuDialog(caption::Measure, QStringLiteral("box")));
         }},
        {"the time per sample dialog", caption::SampleIntervalPrompt,
         [](Scene &s) { QVERIFY(s.addPlotMenuDialog(caption::SampleIntervalEntry, QStringLiteral("dialog"))); }},
        {"the picture's save dialog", caption::PictureFilter,
         [](Scene &s) { QVERIFY(s.addPlotMenuDialog(caption::SavePicture, QStringLiteral("dialog"))); }},
        {"the data's save dialog", caption::DataFilter,
         [](Scene &s) { QVERIFY(s.addPlotMenuDialog(caption::ExportData, QStringLiteral("dialog"))); }},
        {"the open recording dialog", caption::RecordingFilter,
         [](Scene &s) { QVERIFY(s.addPlotMenuDialog(caption::OpenRecording, QStringLiteral("dialog"))); }},
        {"the go to time dialog", caption::ClockTimePrompt,
         [](Scene &s) {
             QVERIFY(s.capture());
             QVERIFY(s.addPlotMenuDialog(caption::GoToTime, QStringLiteral("dialog")));
         }},
        {"the find dialog", caption::FindShorterThan,
         [](Scene &s) {
             QVERIFY(s.capture());
             QVERIFY(s.addPlotMenuDialog(caption::FindEntry, QStringLiteral("dialog")));
         }},
        {"the spectrum window and its menu", caption::SpectrumCursorName,
         [](Scene &s) {
             QVERIFY(s.capture());
             QVERIFY(s.addContextMenu(s.picture1, QStringLiteral("Picture1 menu"), caption::SpectrumEntry));
             // This window is not fetched with addNextDialog(), which sees only modal dialogs. It
             // is found by type among the form's children.
             auto *spectrum = s.form.findChild<SpectrumWindow *>();
             QVERIFY(spectrum);
             // Waited for, since addWindow() passes over whatever is not yet visible.
             QTRY_VERIFY(spectrum->isVisible());
             s.shown.addWindow(*spectrum, QStringLiteral("spectrum"));
             QVERIFY(s.addContextMenu(spectrum, QStringLiteral("spectrum menu")));
         }},
        {"the overview window and its menu", caption::OverviewShowAll,
         [](Scene &s) {
             QVERIFY(s.capture());
             QVERIFY(s.addContextMenu(s.picture1, QStringLiteral("Picture1 menu"), caption::OverviewEntry));
             auto *overview = s.form.findChild<OverviewWindow *>();
             QVERIFY(overview);
             QTRY_VERIFY(overview->isVisible());
             s.shown.addWindow(*overview, QStringLiteral("overview"));
             QVERIFY(s.addContextMenu(overview, QStringLiteral("overview menu")));
         }},
        {"the measurement panel and its menu", caption::TrendCursorName,
         [](Scene &s) {
             QVERIFY(s.capture());
             QVERIFY(s.addContextMenu(s.picture1, QStringLiteral("Picture1 menu"), caption::PanelEntry));
             auto *panel = s.form.findChild<MeasurementPanel *>();
             QVERIFY(panel);
             QTRY_VERIFY(panel->isVisible());
             s.shown.addWindow(*panel, QStringLiteral("measurement panel"));
             QVERIFY(s.addContextMenu(panel, QStringLiteral("measurement panel menu")));
         }},
        {"the measurement log's save dialog", caption::LogFilter,
         [](Scene &s) { QVERIFY(s.addPlotMenuDialog(caption::LogEntry, QStringLiteral("dialog"))); }},
        {"the second cursor", caption::SecondCursorDescription,
         [](Scene &s) {
             QVERIFY(s.capture());
             s.hScroll2->setValue(40);
             QVERIFY(s.addContextMenu(s.picture1, QStringLiteral("Picture1 menu"), caption::PlaceSecondCursor));
             // The bar stands at 40 when the second cursor is placed and at 100 when the window is
             // gathered, 60 steps further on.
             s.hScroll2->setValue(100);
             s.addWindow(QStringLiteral("Form1"));
         }},
        {"tooltips", caption::NextConnectTip,
         [](Scene &s) {
             QVERIFY(s.capture());
             const QPoint at = s.picture1->rect().center();
             QHelpEvent help(QEvent::ToolTip, at, s.picture1->mapToGlobal(at));
             // The event is sent directly, so no pointer has to rest over the widget. sendEvent()
             // returns only after it was handled, so the event can live on the stack.
             QApplication::sendEvent(s.picture1, &help);
             QTRY_VERIFY(QToolTip::isVisible());
             // Read from QToolTip, since a widget that answers the event itself need not have this
             // text in its toolTip() property.
             s.shown.add(QStringLiteral("Picture1 tooltip"), QToolTip::text());
             s.addWindow(QStringLiteral("Form1"));
         }},
        {"a screen looked back at", status::ScreenAt,
         [](Scene &s) {
             QVERIFY(s.capture());
             QVERIFY(s.addContextMenu(s.picture1, QStringLiteral("Picture1 menu"), caption::PreviousScreen));
             // Makes sure the item really led back to an earlier screen before the status line is
             // gathered.
             QVERIFY(s.form.session().isBrowsing());
             s.addWindow(QStringLiteral("Form1"));
         }},
        {"waiting for the trigger", status::WaitingForTrigger,
         [](Scene &s) {
             // The edge is chosen before sampling starts, and the bytes fed afterwards must not
             // satisfy the trigger, or the status would not settle on WaitingForTrigger.
             QVERIFY(s.addContextMenu(s.picture1, QStringLiteral("Picture1 menu"), caption::RisingEdge));
             QVERIFY(s.connectAndStart());
             QVERIFY(s.feed(levelBytes(100, 20)));
             QTRY_COMPARE_WITH_TIMEOUT(s.status(), text(status::WaitingForTrigger), 30000);
             s.addWindow(QStringLiteral("Form1"));
         }},
        {"a picture that cannot be saved", message::SaveFailed,
         [](Scene &s) {
             const QString path = QStringLiteral("/nonexistent/quorvel-english.png");
             s.shown.exceptName(path);
             // Called directly with a path whose folder does not exist, without the save dialog.
             // The call has to report failure as well as show the box.
             QVERIFY(s.addNextDialog(QStringLiteral("box"), [&s, path] { QVERIFY(!s.form.savePictureTo(path)); }));
         }},
        {"a recording that is not there", message::RecordingNotFound,
         [](Scene &s) {
             const QString path = QStringLiteral("/nonexistent/quorvel-english.raw");
             s.shown.exceptName(path);
             QVERIFY(s.addNextDialog(QStringLiteral("box"), [&s, path] { QVERIFY(!s.form.openRecording(path)); }));
         }},
        {"an empty recording", message::RecordingEmpty,
         [](Scene &s) {
             // The current folder is the test's temporary one, set in initTestCase(), so the file
             // goes away with it.
             const QString path = QDir::current().filePath(QStringLiteral("empty.raw"));
             QFile empty(path);
             QVERIFY(empty.open(QIODevice::WriteOnly));
             empty.close();
             s.shown.exceptName(path);
             QVERIFY(s.addNextDialog(QStringLiteral("box"), [&s, path] { QVERIFY(!s.form.openRecording(path)); }));
         }},
    };
    return all;
}

} // namespace

// Runs one row for each of places(), each on a new Scene under the English language. Language,
// translation pieces and folder are set up once for all rows, while the settings are put back
// before each.
class TestEnglishWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void nothingShownIsChinese_data();
    void nothingShownIsChinese();

private:
    // Deleted with its contents when the test object goes, which is why cleanupTestCase() leaves
    // it first.
    QTemporaryDir m_folder;
    QString m_startFolder;
    QStringList m_pieces;
    // Kept as a member so that the language stays in place for every row, not just within
    // initTestCase().
    std::unique_ptr<WindowLanguage> m_language;
};

void TestEnglishWindow::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_pieces = chinesePieces();
    // Guards against an empty pass: without pieces, no shown text could be found to hold Chinese.
    QVERIFY2(m_pieces.size() > 50, "translations/quorvel_en.ts was not read");
    // The window's language as the program chooses it from its command line.
    const CommandLine command = parseCommandLine({"quorvel", "--language", "en"});
    QCOMPARE(command.action, CommandLine::Action::Run);
    m_language = std::make_unique<WindowLanguage>(chosenLanguage(command));
    QCOMPARE(m_language->language(), Language::English);
    // Settings, the folders the dialogs show and the files made here stay
    // in the test's folder.
    useSettingsIn(m_folder.filePath(QStringLiteral("config")));
    // Remembered before the change below, for cleanupTestCase() to return to.
    m_startFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder.path()));
}

void TestEnglishWindow::init()
{
    // Items triggered in one row may leave settings behind, and a remembered trigger or reconnect
    // choice would change what the next row meets. The save folder is set after the clearing, or
    // it would be lost with the rest.
    QSettings().clear();
    QSettings().setValue(QLatin1String(settingskeys::SaveFolder), m_folder.path());
}

void TestEnglishWindow::cleanupTestCase()
{
    QDir::setCurrent(m_startFolder);
}

void TestEnglishWindow::nothingShownIsChinese_data()
{
    // Only the index goes into the table. The place itself holds a function and is looked up again
    // in the test.
    QTest::addColumn<int>("place");
    for (std::size_t i = 0; i < places().size(); ++i)
        QTest::newRow(places()[i].name) << int(i);
}

void TestEnglishWindow::nothingShownIsChinese()
{
    QFETCH(int, place);
    const Place &p = places()[std::size_t(place)];

    Scene scene;
    // Widgets of a window that never came up would be skipped as invisible, so nothing is played
    // before it is exposed.
    QVERIFY(scene.exposed);
    // These paths can turn up in titles, menus and dialogs and depend on the machine, so they are
    // excepted before play() gathers anything.
    scene.shown.exceptName(scene.device.slavePath());
    scene.shown.exceptName(QString::fromLocal8Bit(scene.device.path()));
    scene.shown.exceptName(m_folder.path());
    p.play(scene);
    // Checks inside play() end only the lambda they stand in. Without this return, a walk that
    // broke off would go on to be judged by its incomplete texts.
    if (QTest::currentTestFailed())
        return;

    const QString reached = englishPiece(p.reached);
    // An empty piece is contained in every text, so the next check would prove nothing. A Chinese
    // one means the text has no translation and came back as its source.
    QVERIFY(!reached.isEmpty() && !hasChinese(reached));
    QVERIFY2(scene.shown.anyHolds(reached), qPrintable(QStringLiteral("\"%1\" not among the %2 texts shown")
                                                            .arg(reached).arg(scene.shown.count())));
    const QStringList chinese = scene.shown.holdingChinese(m_pieces);
    // Lists every offending text with its place, one a line, so a single run shows all that is
    // left to translate there.
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
}

// Unlike an appless main, this one creates the application object, which widgets, menus and the
// event loop need.
QTEST_MAIN(TestEnglishWindow)
#include "tst_englishwindow.moc"
