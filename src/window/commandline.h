#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the program was asked to do on its command line. Qt's own options
// (-platform, -style, ...) are accepted and left for QApplication.
struct CommandLine
{
    enum class Action { Run, Help, Version, ListPorts, Error };

    Action action = Action::Run;
    QByteArray port;   // --port DEVICE, as the system names it
    QString record;    // --record FILE
    QString error;     // for Action::Error: one line naming the fault
    QString helpText;  // for Action::Help
};

CommandLine parseCommandLine(const QStringList &arguments);

// "quorvel 0.2.0"
QString versionLine();

#endif // COMMANDLINE_H
