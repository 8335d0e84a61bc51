#ifndef MEASURERUN_H
#define MEASURERUN_H

#include "acquisition/capturesession.h"
#include "app/commandline.h"
#include "history/recorder.h"
#include "history/recordingfile.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <memory>

// quorvel --measure: the capture session run without a window, every
// complete sweep measured as the measurement box measures it and written
// as a measurement log's row to a file descriptor (standard output), one
// write per row. It ends at the count or the duration, at the end of a
// recording, when the output's reader goes, or when the event loop is
// quit (a signal); finish() then tells the device to stop.
class MeasureRun : public QObject
{
    Q_OBJECT

public:
    explicit MeasureRun(const CommandLine::Measure &options, int outputFd = 1);
    ~MeasureRun() override;

    // Opens the device ("d" sent), writes the header and starts sampling
    // ("o"). False, with the line that says why, when the device does not
    // open. The recorder, when open, gets every byte received.
    bool startDevice(const QByteArray &device, std::unique_ptr<Recorder> recorder, QString *error);
    // Measures the recording's sweeps from its start, time counted from it.
    void startRecording(std::unique_ptr<RecordingFile> recording);

    // Sends "d" and closes the line; writes out the recording. The status
    // to exit with: 0, or 1 when something failed (a line is on failure()).
    int finish();
    // The run has ended already (the event loop need not run).
    bool hasEnded() const { return m_ended; }
    // What went wrong, for standard error; empty when nothing did.
    QString failure() const { return m_failure; }

private:
    void configure();
    bool writeOut(const QByteArray &bytes);
    void sweepCompleted();
    void feedRecording();
    void checkOutput();
    void checkDeadline();
    void end(int status);

    CommandLine::Measure m_options;
    int m_fd;
    CaptureSession m_session;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<RecordingFile> m_recording;
    qint64 m_fed = 0; // bytes of the recording given to the session
    qint64 m_rows = 0;
    bool m_ended = false;
    int m_status = 0;
    QString m_failure;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    QTimer m_deadlineTimer;
    QTimer m_outputWatch;
    QTimer m_recorderFlush;
};

#endif // MEASURERUN_H
