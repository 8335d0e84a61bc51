// The keyboard after a box or dialog: once it closes, the widget that had
// the keyboard when it opened has it again, in an active window, so the
// plot's keys (PageUp, PageDown) work without a click that would also move
// the cursor. Every box and dialog the plot, its menu, the window's
// shortcuts, Command1, Command2's menu and the spectrum window open, with
// the boxes a failure brings after a dialog.
#include "window/devicewindow.h"
#include "support/ownsettings.h"

#include "app/settingskeys.h"
#include "window/frequencywindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers every modal box and dialog while it lives: a message box with its
// OK button, a file dialog with the name given typed into its name field
// (cancelled without one), any other dialog accepted or cancelled.
class DialogAnswerer
{
public:
    // A dialog run by exec() keeps its caller waiting in a nested event loop. That loop still
    // serves timers, so the answers come from one and not from the code that opened the dialog.
    DialogAnswerer(QString fileName, bool accept)
        : m_fileName(std::move(fileName)), m_accept(accept)
    {
        m_timer.setInterval(10);
        // The connection ends with m_timer, a member of this object, so the captured this stays
        // valid for as long as poll() can be called.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // The class of each one answered, in order.
    QStringList answered;

private:
    // Each tick answers at most one dialog, the active modal one. A box that follows a file dialog
    // is met by a later tick, so the list grows in the order they appeared.
    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A dialog can still be up at the next tick. The m_done check keeps it from being answered
        // and listed a second time.
        if (!dialog || !dialog->isVisible() || m_done.contains(dialog))
            return;
        // Noted before it is answered, since the answer may close or destroy the dialog.
        m_done << dialog;
        answered << QString::fromLatin1(dialog->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            box->button(QMessageBox::Ok)->click();
        } else if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            // The name field is taken to be the line edit with the dialog's focus; with another
            // kind of widget focused the cast gives null and the dialog is cancelled below.
            auto *nameField = qobject_cast<QLineEdit *>(files->focusWidget());
            auto *buttons = files->findChild<QDialogButtonBox *>();
            QPushButton *accept = buttons ? buttons->button(files->acceptMode() == QFileDialog::AcceptSave
                                                                    ? QDialogButtonBox::Save
                                                                    : QDialogButtonBox::Open)
                                          : nullptr;
            // A missing field or button also cancels, so the dialog closes either way and cannot
            // hold up the test.
            if (m_fileName.isEmpty() || !nameField || !accept) {
                files->reject();
            } else {
                nameField->setText(m_fileName);
                accept->click();
            }
        } else if (m_accept) {
            // Accepted with whatever values the dialog opened with; nothing is typed into it.
            dialog->accept();
        } else {
            dialog->reject();
        }
    }

    QString m_fileName;
    bool m_accept = false;
    // A QPointer turns null when its dialog is destroyed, so a later dialog created at the same
    // address still counts as a new one.
    QList<QPointer<QDialog>> m_done;
    QTimer m_timer;
};

// A byte stream whose every screen differs, for the page keys to show.
QByteArray capturedBytes(int count)
{
    QByteArray bytes;
    // A high and a low run of 45 bytes alternate on top of a slow ramp: byte 0 is 170, byte 44 is
    // 176, byte 45 is 66 and byte 90 is 182. The largest value is 170 + 49 = 219, which fits a
    // quint8. The periods of 90 and 350 bytes together repeat only after 3150.
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8(((i % 90) < 45 ? 170 : 60) + (i / 7) % 50)));
    return bytes;
}

} // namespace

// Qt Test calls initTestCase() once, then init() before each row of keyboardComesBack_data(), so
// each row starts with fresh settings and its own window, while the folder and its files are
// shared by them all.
class TestDialogFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keyboardComesBack_data();
    void keyboardComesBack();

private:
    // Outlives the rows and is removed with the test object, along with what they saved in it.
    QTemporaryDir m_folder;
};

void TestDialogFocus::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Set before the first init(), which clears the settings.
    useSettingsIn(m_folder.filePath(QStringLiteral("config")));
    QFile recording(m_folder.filePath(QStringLiteral("capture.raw")));
    QVERIFY(recording.open(QIODevice::WriteOnly));
    QVERIFY(recording.write(capturedBytes(6000)) == 6000);
    // Opening for writing creates the file; nothing is written, so it stays at zero bytes.
    QFile empty(m_folder.filePath(QStringLiteral("empty.raw")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
}

void TestDialogFocus::init()
{
    // Whatever an earlier row's window stored must not steer the next one.
    QSettings().clear();
    // The dialogs open in the test's folder.
    QSettings().setValue(QLatin1String(settingskeys::SaveFolder), m_folder.path());
}

void TestDialogFocus::keyboardComesBack_data()
{
    QTest::addColumn<QString>("owner");   // the widget with the keyboard: Picture1, Command1, Command2, spectrum, overview
    QTest::addColumn<QString>("opening"); // its menu's item, a shortcut (ctrl+KEY) or "click"
    QTest::addColumn<QString>("fileName"); // typed into a file dialog; none: cancelled
    QTest::addColumn<bool>("accept");     // any other dialog accepted, else cancelled
    // Class names in the order of answering; a failure row lists the file dialog and then the box.
    QTest::addColumn<QStringList>("answered");

    const QString box = QStringLiteral("QMessageBox");
    const QString files = QStringLiteral("QFileDialog");
    const QString input = QStringLiteral("QInputDialog");
    const QString level = QStringLiteral("TriggerLevelDialog");
    const QString plot = QStringLiteral("Picture1");
    // The folder does not exist, so creating a file in it fails even for a privileged user. The
    // export rows use the same path, as only the folder matters.
    const QString unwritable = QStringLiteral("/nonexistent/quorvel-focus/picture.png");

    QTest::newRow("the measurement box") << plot << text(caption::Measure) << QString() << false << QStringList{box};
    QTest::newRow("trigger level, cancelled") << plot << text(caption::TriggerLevel) << QString() << false
                                              << QStringList{level};
    QTest::newRow("trigger level, taken") << plot << text(caption::TriggerLevel) << QString() << true
                                          << QStringList{level};
    QTest::newRow("time per sample, cancelled") << plot << text(caption::SampleIntervalEntry) << QString() << false
                                                << QStringList{input};
    QTest::newRow("time per sample, taken") << plot << text(caption::SampleIntervalEntry) << QString() << true
                                            << QStringList{input};
    QTest::newRow("open recording, cancelled") << plot << text(caption::OpenRecording) << QString() << false
                                               << QStringList{files};
    QTest::newRow("open recording, opened") << plot << text(caption::OpenRecording) << QStringLiteral("capture.raw")
                                            << false << QStringList{files};
    QTest::newRow("open recording, an empty file") << plot << text(caption::OpenRecording)
                                                   << QStringLiteral("empty.raw") << false << (QStringList{files, box});
    QTest::newRow("open recording by Ctrl+O") << plot << QStringLiteral("ctrl+O") << QString() << false
                                              << QStringList{files};
    QTest::newRow("go to time, cancelled") << plot << text(caption::GoToTime) << QString() << false
                                           << QStringList{input};
    QTest::newRow("go to time, taken") << plot << text(caption::GoToTime) << QString() << true << QStringList{input};
    QTest::newRow("find, cancelled") << plot << text(caption::FindEntry) << QString() << false
                                     << QStringList{QStringLiteral("FindDialog")};
    QTest::newRow("save picture, cancelled") << plot << text(caption::SavePicture) << QString() << false
                                             << QStringList{files};
    // No other row saves under this name in the shared folder; a second one would bring up the
    // file dialog's overwrite question, which is not in the expected list.
    QTest::newRow("save picture, saved") << plot << text(caption::SavePicture) << QStringLiteral("picture.png")
                                         << false << QStringList{files};
    QTest::newRow("save picture, failed") << plot << text(caption::SavePicture) << unwritable << false
                                          << (QStringList{files, box});
    QTest::newRow("save picture by Ctrl+S") << plot << QStringLiteral("ctrl+S") << QString() << false
                                            << QStringList{files};
    QTest::newRow("export data, saved") << plot << text(caption::ExportData) << QStringLiteral("trace.csv") << false
                                        << QStringList{files};
    // The body has closed the port again by the time the button is pressed, which is what brings
    // the box.
    QTest::newRow("Command1 on a closed port") << QStringLiteral("Command1") << QStringLiteral("click") << QString()
                                               << false << QStringList{box};
    QTest::newRow("Command2's other port") << QStringLiteral("Command2") << text(caption::OtherPort) << QString()
                                           << false << QStringList{input};
    QTest::newRow("the spectrum's save dialog") << QStringLiteral("spectrum") << text(caption::SavePicture)
                                                << QString() << false << QStringList{files};
    QTest::newRow("the spectrum's failed save") << QStringLiteral("spectrum") << text(caption::ExportData)
                                                << unwritable << false << (QStringList{files, box});
    QTest::newRow("the overview's save dialog") << QStringLiteral("overview") << text(caption::SavePicture)
                                                << QString() << false << QStringList{files};
    QTest::newRow("the overview's failed save") << QStringLiteral("overview") << text(caption::ExportData)
                                                << unwritable << false << (QStringList{files, box});
}

// Builds a window with data and a closed port, gives the owner the keyboard, opens the dialog
// while a DialogAnswerer runs, and then checks where the keyboard went.
void TestDialogFocus::keyboardComesBack()
{
    QFETCH(QString, owner);
    QFETCH(QString, opening);
    QFETCH(QString, fileName);
    QFETCH(bool, accept);
    QFETCH(QStringList, answered);

    DeviceWindow w;
    QVERIFY(w.exposed);
    // A widget has the keyboard only in an active window, so the focus checks below depend on
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&w.form, 30000));
    // A history to page through, the port closed again.
    QVERIFY(w.connectAndStart());
    const QByteArray bytes = capturedBytes(6000);
    for (qsizetype at = 0; at < bytes.size(); at += 1000)
        QVERIFY(w.feed(bytes.mid(at, 1000)));
    // Command1 stops the sampling and Command2 closes the port. Each sends a "d", hence the two
    // bytes awaited next.
    w.command1->click();
    w.command2->click();
    QCOMPARE(w.receive(2), QByteArray("dd"));

    // For "spectrum" and "overview" this is replaced below by the view inside the window that is
    // opened; the check after the branches covers every owner.
    QWidget *had = w.find<QWidget>(owner);
    if (owner == QLatin1String("spectrum")) {
        QVERIFY(chooseFromContextMenu(w.picture1, text(caption::SpectrumEntry)));
        auto *spectrum = w.form.findChild<SpectrumWindow *>();
        QVERIFY(spectrum);
        QVERIFY(QTest::qWaitForWindowActive(spectrum, 30000));
        had = spectrum->findChild<SpectrumView *>();
    } else if (owner == QLatin1String("overview")) {
        QVERIFY(chooseFromContextMenu(w.picture1, text(caption::OverviewEntry)));
        OverviewWindow *overview = w.form.overview().window();
        QVERIFY(overview);
        QVERIFY(QTest::qWaitForWindowActive(overview, 30000));
        had = overview->findChild<OverviewView *>();
    }
    QVERIFY(had);
    had->setFocus();
    // Proves the starting state, so that the final check compares with a widget that really had
    // the keyboard.
    QTRY_VERIFY_WITH_TIMEOUT(had->hasFocus(), 30000);

    // Made before the opening, which may not return until the dialog is answered. "capture.raw"
    // becomes a path in the test's folder. An empty name stays empty, because filePath() would
    // turn it into the folder's path and the dialog would no longer be cancelled; an absolute path
    // is passed as it is, because filePath() refuses one.
    DialogAnswerer answerer(fileName.startsWith(QLatin1Char('/')) || fileName.isEmpty()
                                          ? fileName
                                          : m_folder.filePath(fileName),
                                  accept);
    if (opening == QLatin1String("click")) {
        QTest::keyClick(had, Qt::Key_Space);
    } else if (opening.startsWith(QLatin1String("ctrl+"))) {
        // The last character serves as the key code, as Qt's codes for letters are those of the
        // capitals: "ctrl+O" gives 'O', which is Qt::Key_O. A small letter would not match.
        QTest::keyClick(w.form.windowHandle(), Qt::Key(opening.back().unicode()), Qt::ControlModifier);
    } else {
        // In the spectrum and overview windows the menu is asked of the window, not of the view
        // that has the keyboard.
        const bool ownWindow = owner == QLatin1String("spectrum") || owner == QLatin1String("overview");
        QVERIFY(chooseFromContextMenu(ownWindow ? had->window() : had, opening));
    }
    QTRY_COMPARE_WITH_TIMEOUT(answerer.answered, answered, 30000);
    // An answer is listed before the click that closes the dialog, so a matching list does not yet
    // mean that the dialog is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);

    // The keyboard is where it was, in a window that takes keys.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), had, 30000);
    QVERIFY(had->hasFocus());
    // The page keys are tried only where the plot had the keyboard.
    if (had != w.picture1)
        return;
    // The page keys page: a screen of the history or of the recording.
    const int before = w.form.session().shownScreen();
    // Sent to the window, not to the plot, so the key goes wherever the focus really is. If PageUp
    // leaves the screen number as it was, for example on the first screen, PageDown is tried; one
    // of them has to change it.
    QTest::keyClick(w.form.windowHandle(), Qt::Key_PageUp);
    if (w.form.session().shownScreen() == before)
        QTest::keyClick(w.form.windowHandle(), Qt::Key_PageDown);
    QVERIFY2(w.form.session().shownScreen() != before, qPrintable(w.status()));
}

QTEST_MAIN(TestDialogFocus)
#include "tst_dialogfocus.moc"
