#ifndef RECORDERSYNC_H
#define RECORDERSYNC_H

#include "history/recorder.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

class QWidget;

// The recording of every byte received while connected (--record): kept on
// disk at most a second behind while the port is open, written out at the
// disconnect and at exit, and a failure said once in a box over the window.
class RecorderSync : public QObject
{
    Q_OBJECT

public:
    explicit RecorderSync(QWidget &window);

    void setRecorder(std::unique_ptr<Recorder> recorder);
    // Bytes received; a failed write is reported from the event loop, not
    // from within the line's notification.
    void take(const QByteArray &bytes);
    // The port opened: written out once a second from now on.
    void lineOpened();
    // Writes out what is held; with the port closed the second's writing
    // ends too.
    void flush(bool lineOpen);
    // At exit: false when some of the recording never reached its file
    // (the recorder says how much).
    bool leave();

private:
    void failed();

    QWidget &m_window;
    std::unique_ptr<Recorder> m_recorder;
    QTimer m_flushTimer;
};

#endif // RECORDERSYNC_H
