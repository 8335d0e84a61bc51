#include "devices/portlist.h"
#include "history/recorder.h"
#include "history/recordingfile.h"
#include "devices/udevdeviceevents.h"
#include "app/appicon.h"
#include "app/commandline.h"
#include "app/measurerun.h"
#include "window/form1.h"
#include "app/quitsignals.h"
#include "app/settingskeys.h"
#include "app/translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>

#include <cstdio>
#include <memory>

namespace {

void printLine(FILE *stream, const QString &line)
{
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
}

// QApplication aborts when it finds no display; say so plainly instead.
bool displayAvailable(const QStringList &arguments)
{
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const qsizetype at = arguments.indexOf(QStringLiteral("-platform"));
    if (at >= 0 && at + 1 < arguments.size())
        platform = arguments[at + 1];
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))
        && !platform.startsWith(QLatin1String("wayland")))
        return true; // offscreen, vnc, ...: nothing to connect to
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Whether Qt could load its GTK platform theme, which draws file dialogs
// with GTK; those need GLib's event loop to receive their events.
bool gtkThemeInstalled()
{
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString &folder : std::as_const(folders)) {
        if (!QDir(folder + QStringLiteral("/platformthemes")).entryList({QStringLiteral("*gtk3*")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// A line naming a file by its own bytes, which need not be text.
void printNaming(FILE *stream, const char *before, const QByteArray &fileName, const QString &after)
{
    std::fprintf(stream, "quorvel: %s%s%s\n", before, fileName.constData(), after.toLocal8Bit().constData());
}

// A recording that could not be written out, said on the way out.
void reportLostRecording(const Recorder &recording)
{
    printNaming(stderr, "recording to ", recording.fileName(),
                QStringLiteral(" incomplete: %1 bytes lost (%2)")
                        .arg(QString::number(recording.lostBytes()), recording.errorText()));
}

// quorvel --measure: no window, no platform plugin, nothing remembered.
int measureWithoutWindow(int argc, char *argv[], const CommandLine &command, std::unique_ptr<Recorder> recorder,
                         std::unique_ptr<RecordingFile> opened)
{
    // No GTK dialog can come: Qt's own dispatcher, which does less per wake-up.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(settingskeys::Application));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QuitSignals quitSignals;
    MeasureRun run(command.measure);
    if (!command.open.isEmpty()) {
        run.startRecording(std::move(opened));
    } else {
        const PortChoice port = measurePort(command.port);
        QString error;
        if (!run.startDevice(port.path, std::move(recorder), &error)) {
            printLine(stderr, QStringLiteral("quorvel: ") + error);
            return 1;
        }
    }
    if (!run.hasEnded())
        app.exec();
    const int status = run.finish();
    if (!run.failure().isEmpty())
        printLine(stderr, QStringLiteral("quorvel: ") + run.failure());
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything is written: a reader that went away (a pipe on
    // standard output, say) must not end the program with the device
    // still sending.
    QuitSignals::ignoreBrokenPipes();
    QList<QByteArray> givenArguments;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        givenArguments << QByteArray(argv[i]);
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLine command = parseCommandLine(givenArguments);
    switch (command.action) {
    case CommandLine::Action::Error:
        printLine(stderr, QStringLiteral("quorvel: ") + command.error);
        if (command.pointToHelp)
            printLine(stderr, QStringLiteral("Try 'quorvel --help'."));
        return 2;
    case CommandLine::Action::Help:
        std::fputs(command.helpText.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        printLine(stdout, versionLine());
        return 0;
    case CommandLine::Action::ListPorts:
        for (const FoundPort &port : availablePorts())
            printLine(stdout, QFile::decodeName(port.path) + QLatin1Char('\t') + port.description);
        return 0;
    case CommandLine::Action::Run:
    case CommandLine::Action::Measure:
        break;
    }
    auto recorder = std::make_unique<Recorder>();
    // Both files by the bytes given, as the port is.
    if (!command.record.isEmpty() && !recorder->open(command.record)) {
        printNaming(stderr, "cannot record to ", command.record, QStringLiteral(": ") + recorder->errorText());
        return 1;
    }
    auto opened = std::make_unique<RecordingFile>();
    if (!command.open.isEmpty() && !opened->open(command.open)) {
        printNaming(stderr, "cannot open ", command.open, QStringLiteral(": ") + opened->errorText());
        return 1;
    }
    if (command.action == CommandLine::Action::Measure)
        return measureWithoutWindow(argc, argv, command, std::move(recorder), std::move(opened));
    if (!displayAvailable(arguments)) {
        printLine(stderr, QStringLiteral("quorvel: no display to open (DISPLAY is not set)"));
        return 1;
    }

    // Qt's own event dispatcher does less per wake-up than GLib's, which at
    // the line rate is about an eighth of what the program does; GLib's stays
    // where a GTK theme may need it, or where the user chose.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB") && !gtkThemeInstalled())
        qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QLatin1String(settingskeys::Organization));
    QApplication::setApplicationName(QLatin1String(settingskeys::Application));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setWindowIcon(applicationIcon());
    QuitSignals quitSignals;
    // The window's texts, and those Qt draws itself (dialog buttons, edit
    // menus), in the language asked for or the desktop's.
    const WindowLanguage language(chosenLanguage(command));

    Form1 window;
    const PortChoice port = startupPort(command.port);
    window.setDevicePath(port.path);
    window.setPortNamed(port.source != PortSource::OnlyUsbAdapter && port.source != PortSource::Default);
    window.followDevices(std::make_unique<UdevDeviceEvents>());
    // The window keeps the recorder; it is asked about on the way out.
    const Recorder *recording = recorder->isOpen() ? recorder.get() : nullptr;
    if (recording)
        window.setRecorder(std::move(recorder));
    if (!command.open.isEmpty())
        window.showRecording(std::move(opened));
    window.show();
    const int status = app.exec();
    if (!window.leave()) {
        reportLostRecording(*recording);
        return 1;
    }
    return status;
}
