#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "devices/portchoice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/translations.h"

#include <optional>

// What the program was asked to do on its command line. Qt's own options
// (-platform, -style, ...) are accepted and left for QApplication.
struct CommandLine
{
    enum class Action { Run, Help, Version, ListPorts, Measure, Error };

    // --measure: what is measured and for how long.
    struct Measure
    {
        std::optional<double> durationSeconds; // --duration; with --sweeps, whichever ends first
        std::optional<qint64> sweeps;          // --sweeps
        int xSpan = 400;                       // --time-base, in plot units (8ms)
        double sampleIntervalMs = 0.08;        // --sample-interval
        int trigger = 0;                       // --trigger, as Sweep::Trigger: free, rising, falling, auto
        double levelVolts = 2.5;               // --level
        double bandVolts = 0.08;               // --band
    };

    Action action = Action::Run;
    QByteArray port;   // --port DEVICE, the bytes as given
    QByteArray record; // --record FILE, the bytes as given
    QByteArray open;   // --open FILE, a recording to show, the bytes as given
    QString error;     // for Action::Error: one line naming the fault
    bool pointToHelp = true; // for Action::Error: whether --help is suggested under it
    std::optional<Language> language; // --language zh|en; the desktop's when not given
    QString helpText;  // for Action::Help
    Measure measure;   // for Action::Measure
};

// The arguments as the program got them (argv), its name first.
CommandLine parseCommandLine(const QList<QByteArray> &arguments);

// The window's language: --language's, else the desktop's.
Language chosenLanguage(const CommandLine &command);

// "quorvel 0.2.0"
QString versionLine();

// The device port 1 is at start-up: the command line's, QUORVEL_PORT's, the
// one last chosen in the window, the only USB adapter, or /dev/ttyS0.
QByteArray startupDevice(const QByteArray &commandLinePort);
// The same, with where it came from.
PortChoice startupPort(const QByteArray &commandLinePort);
// The port --measure uses: as at start-up, but nothing remembered is read.
PortChoice measurePort(const QByteArray &commandLinePort);

#endif // COMMANDLINE_H
