#ifndef DEVICEWINDOW_H
#define DEVICEWINDOW_H

#include "formfixture.h"
#include "support/popups.h"
#include "support/ptypair.h"
#include "window/captions.h"
#include "window/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

// A shown window whose serial port is a fresh pseudo-terminal; the test
// plays the device on the master side.
struct DeviceWindow : ShownForm
{
    DeviceWindow()
    {
        QObject::connect(&line(), &SerialLine::received, &form,
                         [this](const QByteArray &bytes) { received += bytes.size(); });
        attach(device);
    }

    // Connects and starts sampling; what the device was sent is read away.
    bool connectAndStart()
    {
        command2->click();
        command1->click();
        return receive(2) == "do";
    }

    // What the program sent to the device: waits for n bytes.
    QByteArray receive(int n) { return ::receive(device, n); }

    // Sends bytes and waits until the window has taken and shown them all.
    bool feed(const QByteArray &bytes)
    {
        sent += bytes.size();
        if (!device.writeWhileTurning(bytes))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (received < sent || form.framePending()) {
            if (timer.elapsed() > ConditionDeadlineMs) {
                qWarning("feed: %lld of %lld bytes taken, a frame %s", received, sent,
                         form.framePending() ? "pending" : "not pending");
                return false;
            }
            QTest::qWait(2);
        }
        return true;
    }

    // A pseudo-terminal takes a few kilobytes at a time.
    bool feedInPieces(const QByteArray &bytes)
    {
        for (qsizetype at = 0; at < bytes.size(); at += 1000) {
            if (!feed(bytes.mid(at, 1000)))
                return false;
        }
        return true;
    }

    // Connected, sampling, the bytes taken, stopped.
    bool capture(const QByteArray &bytes)
    {
        if (!connectAndStart() || !feedInPieces(bytes))
            return false;
        command1->click();
        return receive(1) == "d";
    }

    QString status() const { return label1->text(); }

    PtyPair device;
    qint64 sent = 0;     // bytes the device sent
    qint64 received = 0; // bytes the window was handed
};

// The status of a screen looked back at: its number, the count, and the time.
inline QRegularExpressionMatch screenStatus(const QString &status)
{
    static const QRegularExpression form(QStringLiteral("^第 (\\d+) 屏，共 (\\d+) 屏，(.+)$"));
    return form.match(status);
}

// count bytes of one value, as a device holding a level sends them.
inline QByteArray levelBytes(int count, int value)
{
    return QByteArray(count, char(quint8(value)));
}

// A square wave between two values, high for the first half of each
// period, starting phase samples into it.
inline QByteArray squareWave(int count, int periodSamples, int low, int high, int phase = 0)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(quint8(((i + phase) % periodSamples) < periodSamples / 2 ? high : low)));
    return bytes;
}

#endif // DEVICEWINDOW_H
