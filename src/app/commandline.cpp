/*
 * Turns the program's argument bytes into a CommandLine that holds an action with its values, or
 * an error text to show. parseCommandLine() declares the options, parses, and then checks the
 * results in a fixed order: help and version return before any value is looked at, then come the
 * general options, and the --measure options are read last by readMeasureOptions(). The port is
 * settled separately by startupPort() or measurePort(), which gather the candidates and leave the
 * decision to choosePort().
 */
#include "app/commandline.h"

#include "devices/portchoice.h"
#include "devices/portlist.h"
#include "app/settingskeys.h"
#include "app/settingsstore.h"

#include "common/fullscale.h"
#include "common/sampleinterval.h"
#include "common/timebases.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QLocale>

#include <cmath>
#include <iterator>
#include <utility>

namespace {

// Options QApplication takes for itself; they are accepted here, with their
// values, and passed on untouched.
const char *const QtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "style",
    "stylesheet", "session", "display", "geometry", "title", "name", "qwindowgeometry",
    "qwindowtitle", "qwindowicon", "fn", "font", "bg", "background", "fg", "foreground",
    "btn", "button", "visual", "im", "inputstyle", "cmap", "ncols"};
// These take no value, so the word after one is parsed on its own.
const char *const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The parser works on text. Each byte taken as one Latin-1 character passes
// through it unchanged, so a value comes out as the bytes given, whatever
// their encoding: a device name need not be text.
QString asParserText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// Undoes asParserText(): byte 0xE4 becomes the character U+00E4 there and 0xE4 again here. It
// holds for text that came through the parser that way; a character above U+00FF has no Latin-1
// byte and would be lost.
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

// A number as C writes it ('.', whatever the locale), all of the text.
std::optional<double> numberIn(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // The conversion also accepts "inf" and "nan", which would slip through or upset the range
    // checks of the callers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A name's place here is the number stored in Measure::trigger, so "falling" is stored as 2.
// Reordering the names changes what each one selects.
const char *const TriggerNames[] = {"free", "rising", "falling", "auto"};

// The --measure options' values; an empty text when they are all right,
// else the line that says what is wrong.
QString readMeasureOptions(const QCommandLineParser &parser, CommandLine::Measure &measure)
{
    // Decodes as local text, which suits numbers, names and messages. File and device names are
    // taken through givenBytes() instead.
    const auto value = [&parser](const char *name) { return shownText(parser.value(QLatin1String(name))); };
    const auto isSet = [&parser](const char *name) { return parser.isSet(QLatin1String(name)); };
    if (isSet("duration")) {
        const std::optional<double> seconds = numberIn(value("duration"));
        // A QTimer counts milliseconds in an int; the run re-arms it, but a
        // duration past a century is no duration.
        if (!seconds || *seconds <= 0 || *seconds > 3.2e9)
            return QStringLiteral("--duration takes a number of seconds above 0, not '%1'.").arg(value("duration"));
        measure.durationSeconds = seconds;
    }
    if (isSet("sweeps")) {
        bool ok = false;
        const qint64 count = value("sweeps").toLongLong(&ok);
        // Text with a fraction, such as 2.5, and numbers too large for 64 bits leave ok false, so
        // they are refused along with 0 and negative counts.
        if (!ok || count < 1)
            return QStringLiteral("--sweeps takes a whole number of sweeps from 1, not '%1'.").arg(value("sweeps"));
        measure.sweeps = count;
    }
    if (isSet("time-base")) {
        const QString name = value("time-base");
        bool found = false;
        QStringList names;
        for (const timebase::TimeBase &t : timebase::TimeBases) {
            // Captions are gathered during the search so that the error can list each accepted one
            // in table order, without a second list to maintain.
            names << QLatin1String(t.caption);
            // An exact comparison: case and spaces count.
            if (name == QLatin1String(t.caption)) {
                measure.xSpan = t.span;
                found = true;
            }
        }
        if (!found)
            return QStringLiteral("--time-base takes %1, not '%2'.").arg(names.join(QLatin1String(", ")), name);
    }
    if (isSet("sample-interval")) {
        const std::optional<double> ms = numberIn(value("sample-interval"));
        // The limits in the message come from the same header as the check, so the two are kept
        // together there.
        if (!ms || !sampleinterval::isValid(*ms))
            return QStringLiteral("--sample-interval takes milliseconds from %1 to %2, not '%3'.")
                    .arg(sampleinterval::MinMs)
                    .arg(sampleinterval::MaxMs)
                    .arg(value("sample-interval"));
        measure.sampleIntervalMs = *ms;
    }
    if (isSet("trigger")) {
        const QString name = value("trigger");
        // Clears the default first, so that an unknown name is told apart from a match by staying
        // below 0.
        measure.trigger = -1;
        for (int t = 0; t < int(std::size(TriggerNames)); ++t) {
            if (name == QLatin1String(TriggerNames[t]))
                measure.trigger = t;
        }
        if (measure.trigger < 0)
            return QStringLiteral("--trigger takes free, rising, falling or auto, not '%1'.").arg(name);
    }
    // Pairs each option with the field it fills, so both share one check. Both ends of the range,
    // 0 and full scale, are accepted. Without the option the field keeps its default.
    for (const auto &[name, volts] : {std::pair{"level", &measure.levelVolts}, std::pair{"band", &measure.bandVolts}}) {
        if (!isSet(name))
            continue;
        const std::optional<double> v = numberIn(value(name));
        if (!v || *v < 0 || *v > fullscale::Volts)
            return QStringLiteral("--%1 takes volts from 0 to %2, not '%3'.")
                    .arg(QLatin1String(name))
                    .arg(fullscale::Volts)
                    .arg(value(name));
        *volts = *v;
    }
    // An empty text means no fault. On an earlier return the fields read so far stay filled in, so
    // the caller must look at the text before using them.
    return {};
}

} // namespace

Language chosenLanguage(const CommandLine &command)
{
    // The desktop's language is looked up even when one was given, as value_or() evaluates its
    // argument first.
    return command.language.value_or(desktopLanguage());
}

QString versionLine()
{
    // The two literals are joined by the compiler, so QUORVEL_VERSION must be defined as a quoted
    // string.
    return QStringLiteral("quorvel " QUORVEL_VERSION);
}

// Has no effect outside its result: nothing is printed and the program is not ended here, which is
// left to the caller through the action. Most faults return at once; an empty --port is noted and
// parsing goes on.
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
    const QCommandLineOption measure(QStringLiteral("measure"),
                                     QStringLiteral("Measure every complete sweep without a window: a CSV header,\n"
                                                    "then one row per sweep on standard output (see quorvel(1))."));
    // Kept in a list of their own so that the check further down can refuse them without
    // --measure. An option added here gets that check for free, but its value must still be read
    // in readMeasureOptions().
    const QList<QCommandLineOption> measureOptions{
            {QStringLiteral("duration"), QStringLiteral("With --measure: end after SECONDS."), QStringLiteral("SECONDS")},
            {QStringLiteral("sweeps"), QStringLiteral("With --measure: end after N sweeps."), QStringLiteral("N")},
            {QStringLiteral("time-base"),
             QStringLiteral("With --measure: 1ms, 4ms, 8ms, 16ms, 32ms or 64ms (default 8ms)."),
             QStringLiteral("SPAN")},
            {QStringLiteral("sample-interval"),
             QStringLiteral("With --measure: the device's time per sample (default 0.08)."), QStringLiteral("MS")},
            {QStringLiteral("trigger"),
             QStringLiteral("With --measure: free, rising, falling or auto (default free)."),
             QStringLiteral("MODE")},
            {QStringLiteral("level"), QStringLiteral("With --measure: the trigger level (default 2.5)."),
             QStringLiteral("VOLTS")},
            {QStringLiteral("band"), QStringLiteral("With --measure: the trigger's hysteresis (default 0.08)."),
             QStringLiteral("VOLTS")}};
    parser.addOptions({help, version, port, listPorts, record, language, open, measure});
    parser.addOptions(measureOptions);
    for (const char *name : QtOptionsWithValue) {
        // The value name makes the parser take the next word as the option's value. Without it,
        // the "xcb" of "-platform xcb" would count as a positional argument and be refused below.
        QCommandLineOption option(QLatin1String(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : QtFlags) {
        // Braces, because with parentheses this line would declare a function instead of an
        // option.
        QCommandLineOption option{QString(QLatin1String(name))};
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine result;
    QStringList texts;
    // The parser takes the first entry as the program's name and skips it, so the list must start
    // with that name.
    for (const QByteArray &argument : arguments)
        texts << asParserText(argument);
    // parse() reports a failure to its caller, where process() would print a message and end the
    // program itself.
    if (!parser.parse(texts)) {
        result.action = CommandLine::Action::Error;
        result.error = shownText(parser.errorText());
        return result;
    }
    // The program takes no bare arguments, so a file name without --open in front ends here. The
    // first one is named in the message.
    if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("Unexpected argument '%1'.").arg(shownText(parser.positionalArguments().first()));
        return result;
    }
    // Comes before the checks of values, so --help together with an empty --port still shows the
    // help. An unknown option or a stray argument has already been refused.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        // Qt writes this placeholder in the usage line when no application object exists yet.
        result.helpText = parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("quorvel"));
        // The environment and the file the program reads, as a manual would.
        result.helpText += QStringLiteral(
                "\nEnvironment:\n"
                "  QUORVEL_PORT    Serial device to connect to when --port is not given.\n"
                "\nFiles:\n"
                "  ~/.config/Quorvel/Quorvel.conf    The device last chosen in the window;\n"
                "                                    --measure neither reads nor writes it.\n"
                "\nOn Linux your user must be allowed to open the device, usually by being\n"
                "in the dialout group: sudo usermod -aG dialout \"$USER\", then log in again.\n");
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    // Does not return yet: the checks below can still turn this into an error, as they do for
    // --list-ports with --measure.
    if (parser.isSet(listPorts))
        result.action = CommandLine::Action::ListPorts;
    if (parser.isSet(port)) {
        result.port = givenBytes(parser.value(port));
        // An empty device, as in "--port=", is refused because startupPort() and measurePort()
        // read an empty port as none given and would go on to the environment.
        if (result.port.isEmpty()) {
            result.action = CommandLine::Action::Error;
            result.error = QStringLiteral("The --port option needs a device.");
        }
    }
    if (parser.isSet(language)) {
        // An empty result means the name was not recognised. Without the option, language stays
        // unset and chosenLanguage() falls back to the desktop's.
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
    // Tested before --measure, so the pair is refused with or without it.
    if (parser.isSet(record) && parser.isSet(open)) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("--record and --open cannot be used together: a recording is shown or made, not both.");
        return result;
    }
    if (!parser.isSet(measure)) {
        // An option that would have no effect is an error instead of being ignored: "--sweeps 5"
        // alone gives "--sweeps goes with --measure." If several are set, the first in the list's
        // order is named.
        for (const QCommandLineOption &option : measureOptions) {
            if (parser.isSet(option)) {
                result.action = CommandLine::Action::Error;
                result.error = QStringLiteral("--%1 goes with --measure.").arg(option.names().first());
                return result;
            }
        }
        // The action is whatever the steps above left: the default, ListPorts, or the error of an
        // empty --port.
        return result;
    }
    if (parser.isSet(listPorts)) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("--measure and --list-ports cannot be used together.");
        return result;
    }
    // Refused just for measuring; without --measure the function has returned by now and both
    // values are passed on.
    if (parser.isSet(port) && parser.isSet(open)) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("--port and --open cannot be used together with --measure: a device or a "
                                      "recording is measured, not both.");
        return result;
    }
    // Read last, once the options are known to fit together, so a conflict is reported ahead of a
    // bad value.
    const QString fault = readMeasureOptions(parser, result.measure);
    if (!fault.isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.error = fault;
        return result;
    }
    // Keeps the error of an empty --port, the one fault that gets this far without returning.
    if (result.action != CommandLine::Action::Error)
        result.action = CommandLine::Action::Measure;
    return result;
}

QByteArray startupDevice(const QByteArray &commandLinePort)
{
    // Just the path of startupPort()'s choice, for callers that do not need the rest.
    return startupPort(commandLinePort).path;
}

PortChoice measurePort(const QByteArray &commandLinePort)
{
    // An unset variable and an empty one both come back empty, so they are treated alike.
    const QByteArray environment = qgetenv("QUORVEL_PORT");
    QList<FoundPort> found;
    if (commandLinePort.isEmpty() && environment.isEmpty())
        found = availablePorts();
    // The empty third argument stands where startupPort() passes the remembered device: measuring
    // does not depend on what was last chosen in the window. The search above is skipped when a
    // port is already named.
    return choosePort(commandLinePort, environment, QByteArray(), QList<PortCandidate>(found.cbegin(), found.cend()));
}

PortChoice startupPort(const QByteArray &commandLinePort)
{
    const QByteArray environment = qgetenv("QUORVEL_PORT");
    // Read on every call, even with a port on the command line, since the test below and
    // choosePort() both take it.
    const QByteArray remembered = SettingsStore().value(settingskeys::Port).toByteArray();
    // The ports present only count when nothing before them names a device;
    // finding them asks the system about every serial device it has.
    QList<FoundPort> found;
    // All three must be empty before the system is searched; otherwise the list handed on is empty
    // too. This condition has to cover every source that goes ahead of the ports found, or an
    // adapter that is present would be missed.
    if (commandLinePort.isEmpty() && environment.isEmpty() && remembered.isEmpty())
        found = availablePorts();
    // Each FoundPort is converted to the PortCandidate that choosePort() takes.
    return choosePort(commandLinePort, environment, remembered,
                      QList<PortCandidate>(found.cbegin(), found.cend()));
}
