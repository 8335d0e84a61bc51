#ifndef FORMFIXTURE_H
#define FORMFIXTURE_H

#include "support/ptypair.h"
#include "support/waits.h"
#include "window/captions.h"
#include "window/controls.h"
#include "window/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

// A caption of the window as QString.
inline QString utf8Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The plot's picture as drawn so far, read from the view that shows it.
inline PlotSurface &plotSurface(Form1 &form)
{
    return form.findChild<PlotView *>(QStringLiteral("Picture1"))->surface();
}

// The option of each time base, by its span.
inline int optionOfSpan(int span)
{
    switch (span) {
    case 50: return 14;
    case 200: return 3;
    case 400: return 1;
    case 800: return 2;
    case 1600: return 15;
    default: return 16;
    }
}

// The plot's point over a column of the drawable area, halfway down.
inline QPoint atColumn(int column)
{
    return {PlotView::BorderWidth + column, PlotView::BorderWidth + PlotSurface::Height / 2};
}

// Bytes into the live sweep as if received while sampling, with no device
// (nothing is sent on a closed line); the window then stands stopped as
// 采样停止 leaves it, the bytes drawn.
inline void storeSweep(Form1 &form, const QByteArray &bytes)
{
    CaptureSession &session = form.session();
    session.startSampling();
    session.take(bytes);
    session.stopSampling();
}

// The device path that makes the window open this pseudo-terminal.
inline QByteArray devicePathOf(const PtyPair &device)
{
    return device.slavePath().toLocal8Bit();
}

// A shown main window and its controls, found by name as a user of the
// widget tree would.
struct ShownForm
{
    ShownForm()
    {
        form.show();
        exposed = QTest::qWaitForWindowExposed(&form);
        bare = surface().image().copy();
    }

    // The window's serial device from now on.
    void attach(const PtyPair &device) { form.setDevicePath(devicePathOf(device)); }

    const Sweep &sweep() { return form.session().shown(); }
    PlotSurface &surface() { return plotSurface(form); }
    SerialLine &line() { return form.session().line(); }
    bool sampling() { return form.session().isSampling(); }
    void storeSweep(const QByteArray &bytes) { ::storeSweep(form, bytes); }
    // The picture as drawn so far; bytes received show in it once their
    // frame is published.
    const QImage &picture() { return surface().image(); }

    // A key pressed on the plot, as on a window whose plot has the focus.
    void key(int keyCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        picture1->setFocus();
        QTest::keyClick(picture1, Qt::Key(keyCode), modifiers);
    }

    template <typename T>
    T *find(const QString &name) { return form.findChild<T *>(name); }
    QRadioButton *option(int n) { return find<QRadioButton>(QStringLiteral("Option%1").arg(n)); }

    // One row of the link and sampling states.
    void checkRow(bool portOpen, bool sampling, const char *command2Caption,
                  const char *command1Caption, bool scrollEnabled)
    {
        QCOMPARE(line().isOpen(), portOpen);
        QCOMPARE(this->sampling(), sampling);
        QCOMPARE(command2->text(), QString::fromUtf8(command2Caption));
        QCOMPARE(command1->text(), QString::fromUtf8(command1Caption));
        QCOMPARE(hScroll2->isEnabled(), scrollEnabled);
    }

    Form1 form;
    bool exposed = false;
    QImage bare; // the picture with nothing drawn
    QLineEdit *text2 = find<QLineEdit>(QStringLiteral("Text2"));
    QLineEdit *text6 = find<QLineEdit>(QStringLiteral("Text6"));
    QLabel *label1 = find<QLabel>(QStringLiteral("Label1"));
    QPushButton *command1 = find<QPushButton>(QStringLiteral("Command1"));
    QPushButton *command2 = find<QPushButton>(QStringLiteral("Command2"));
    QPushButton *command3 = find<QPushButton>(QStringLiteral("Command3"));
    QPushButton *command4 = find<QPushButton>(QStringLiteral("Command4"));
    QScrollBar *hScroll2 = find<QScrollBar>(QStringLiteral("HScroll2"));
    PlotView *picture1 = find<PlotView>(QStringLiteral("Picture1"));
};

// Answers every modal message box that appears while it lives, noting what
// each showed; statusAtShow is read while the box is up.
class MessageBoxCloser
{
public:
    struct Seen
    {
        QString text;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons standardButtons;
        qsizetype buttonCount = 0;
        bool modal = false;
        QString statusAtShow;
    };

    explicit MessageBoxCloser(std::function<QString()> status = {})
        : m_status(std::move(status))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    QList<Seen> seen;
    // The first box seen; empty until one was.
    Seen first() const { return seen.value(0); }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        Seen s;
        s.text = box->text();
        s.title = box->windowTitle();
        s.icon = box->icon();
        s.standardButtons = box->standardButtons();
        s.buttonCount = box->buttons().size();
        s.modal = box->isModal();
        if (m_status)
            s.statusAtShow = m_status();
        seen.append(s);
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    std::function<QString()> m_status;
    QTimer m_timer;
};

// What the program sent to the device end: waits for n bytes (the event
// loop turning meanwhile) and returns what came, more included.
inline QByteArray receive(PtyPair &device, int n)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < n && timer.elapsed() < ConditionDeadlineMs) {
        got += device.readAvailable();
        if (got.size() < n)
            QTest::qWait(5);
    }
    return got + device.readAvailable();
}

// Anything sent after the last expected byte: the window has done what the
// events so far ask of it once its event loop has come round, and a marker
// on the line brings everything it wrote before.
inline QByteArray receiveRest(PtyPair &device)
{
    eventLoopRoundTrip();
    return device.readSentUntilNow();
}

#endif // FORMFIXTURE_H
