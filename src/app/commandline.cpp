#include "app/commandline.h"

#include "devices/portchoice.h"
#include "devices/portlist.h"
#include "app/settingskeys.h"
#include "app/settingsstore.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

namespace {

// Options QApplication takes for itself; they are accepted here, with their
// values, and passed on untouched.
const char *const QtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "style",
    "stylesheet", "session", "display", "geometry", "title", "name", "qwindowgeometry",
    "qwindowtitle", "qwindowicon", "fn", "font", "bg", "background", "fg", "foreground",
    "btn", "button", "visual", "im", "inputstyle", "cmap", "ncols"};
const char *const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The parser works on text. Each byte taken as one Latin-1 character passes
// through it unchanged, so a value comes out as the bytes given, whatever
// their encoding: a device name need not be text.
QString asParserText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray givenBytes(const QString &parserText)
{
    return parserText.toLatin1();
}

// What the parser says, for a person: the given bytes shown as the
// system's text again.
QString shownText(const QString &parserText)
{
    return QString::fromLocal8Bit(givenBytes(parserText));
}

} // namespace

Language chosenLanguage(const CommandLine &command)
{
    return command.language.value_or(desktopLanguage());
}

QString versionLine()
{
    return QStringLiteral("quorvel " QUORVEL_VERSION);
}

CommandLine parseCommandLine(const QList<QByteArray> &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "A desktop oscilloscope for a sampling device on a serial port.\n"
            "The port is, in this order: --port; QUORVEL_PORT when not empty; the device\n"
            "last chosen in the window (right button on 串口连接); the only USB serial\n"
            "adapter present; /dev/ttyS0."));
    // -platform and the like are single-dash words, not bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial device to connect to, for example /dev/ttyUSB0."),
                                  QStringLiteral("DEVICE"));
    const QCommandLineOption listPorts(QStringLiteral("list-ports"),
                                       QStringLiteral("List the serial ports found and exit."));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Append every byte received while connected to FILE."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption language(QStringLiteral("language"),
                                      QStringLiteral("Language of the window: zh (Chinese) or en (English).\n"
                                                     "Without it, the desktop's: Chinese for Chinese or for a\n"
                                                     "locale naming no language (C, POSIX), English for any other."),
                                      QStringLiteral("zh|en"));
        const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Show the raw recording FILE (as --record writes it) to browse."),
                                  QStringLiteral("FILE"));
    parser.addOptions({help, version, port, listPorts, record, language, open});
    for (const char *name : QtOptionsWithValue) {
        QCommandLineOption option(QLatin1String(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : QtFlags) {
        QCommandLineOption option{QString(QLatin1String(name))};
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine result;
    QStringList texts;
    for (const QByteArray &argument : arguments)
        texts << asParserText(argument);
    if (!parser.parse(texts)) {
        result.action = CommandLine::Action::Error;
        result.error = shownText(parser.errorText());
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("Unexpected argument '%1'.").arg(shownText(parser.positionalArguments().first()));
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.helpText = parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("quorvel"));
        // The environment and the file the program reads, as a manual would.
        result.helpText += QStringLiteral(
                "\nEnvironment:\n"
                "  QUORVEL_PORT    Serial device to connect to when --port is not given.\n"
                "\nFiles:\n"
                "  ~/.config/Quorvel/Quorvel.conf    The device last chosen in the window.\n"
                "\nOn Linux your user must be allowed to open the device, usually by being\n"
                "in the dialout group: sudo usermod -aG dialout \"$USER\", then log in again.\n");
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    if (parser.isSet(listPorts))
        result.action = CommandLine::Action::ListPorts;
    if (parser.isSet(port)) {
        result.port = givenBytes(parser.value(port));
        if (result.port.isEmpty()) {
            result.action = CommandLine::Action::Error;
            result.error = QStringLiteral("The --port option needs a device.");
        }
    }
    if (parser.isSet(language)) {
        result.language = languageNamed(parser.value(language));
        if (!result.language) {
            // The one line says all there is to say.
            result.action = CommandLine::Action::Error;
            result.error = QStringLiteral("--language takes zh or en, not '%1'.").arg(shownText(parser.value(language)));
            result.pointToHelp = false;
            return result;
        }
    }
    // A file's name is bytes too: text would turn a byte that is not UTF-8
    // into another name.
    if (parser.isSet(record))
        result.record = givenBytes(parser.value(record));
    if (parser.isSet(open))
        result.open = givenBytes(parser.value(open));
    if (parser.isSet(record) && parser.isSet(open)) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("--record and --open cannot be used together: a recording is shown or made, not both.");
    }
    return result;
}

QByteArray startupDevice(const QByteArray &commandLinePort)
{
    return startupPort(commandLinePort).path;
}

PortChoice startupPort(const QByteArray &commandLinePort, const QByteArray &deviceFolder)
{
    const QByteArray environment = qgetenv("QUORVEL_PORT");
    const QByteArray remembered = SettingsStore().value(settingskeys::Port).toByteArray();
    // The adapters present only count when nothing before them names a
    // device. The folder's nodes are enough to count them: the full listing
    // (descriptions, holders) walks all of /sys/class/tty, which would
    // delay the window; the port menu lists after the first paint.
    QList<PortCandidate> found;
    if (commandLinePort.isEmpty() && environment.isEmpty() && remembered.isEmpty())
        found = usbAdapterNodes(deviceFolder);
    return choosePort(commandLinePort, environment, remembered, found);
}
