// quorvel-sim: plays the sampling device at the far end of a pseudo-terminal,
// so the oscilloscope can be run and tested without the hardware.

#include "replay.h"
#include "waveform.h"

#include "acquisition/protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#ifndef QUORVEL_VERSION
#error "QUORVEL_VERSION must name the project version (the build passes it in)"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// 19200 baud, 8 data bits, no parity, 1 stop bit: ten bit times per byte.
constexpr long LineRate = 1920;
// Paced bytes go out in packets, one every interval, each with what the
// clock owes by then (19 or 20 bytes at the line rate by default; a USB
// adapter hands them over about every 16 ms, --interval 16.7).
constexpr auto DefaultPacketInterval = std::chrono::microseconds(10000);
// Refill size when --rate is 0. stream() runs at most 64 rounds of it per pass of the event loop,
// so one pass sends no more than 262144 bytes.
constexpr std::size_t FastChunk = 4096;

// A signal ends the run with ExitOk, a rejected command line gives ExitUsage, and a failure in the
// file, the terminal or the signal setup gives ExitFailure.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// The initial values are the defaults of the command line. An empty link or replay means the
// option was not given, which is why parseArguments() refuses an empty value for either. waveGiven
// notes that a wave option appeared at all, so a clash with --replay is seen even when the value
// equals the default.
struct Options
{
    WaveSettings wave;
    bool waveGiven = false;
    long rate = LineRate;
    std::chrono::microseconds interval = DefaultPacketInterval;
    std::string link;
    std::string replay;
    bool once = false;
    bool help = false;
    bool version = false;
};

// The help text is itself the printf format. Its five %s are filled in order by the codes at the
// end of the call, so a new mention of a code needs an argument in the matching place, and a
// literal percent sign must be doubled.
void printUsage(std::FILE *out)
{
    std::fprintf(out,
R"(Usage: quorvel-sim [options]

Simulates the quorvel sampling device on a new pseudo-terminal. The first line
on standard output is the terminal's path (/dev/pts/N); open it as the serial
port. After "%s" the device streams unsigned 8-bit samples (0 = 0 V,
255 = 5 V), after "%s" it stops; every other byte is ignored. Commands are
logged on standard error. SIGINT or SIGTERM ends the simulator.

Options:
  --wave NAME       sine, square, triangle, saw or noise (default sine)
  --period N        samples per cycle, at least 2 (default 50)
  --vpp VOLTS       peak-to-peak amplitude, at least 0 (default 4)
  --offset VOLTS    centre voltage (default 2.5); sample =
                    round((offset + vpp/2 * shape) * 255 / 5), clipped to
                    0..255, with shape running over -1..+1
  --seed N          seed of the noise wave, 0..4294967295 (default 1); every
                    start replays the same noise
  --noise COUNTS    adds noise to any wave, uniform within COUNTS sample
                    values either way (0..255, default 0), seeded by --seed
  --rate BYTES      bytes per second (default 1920, the 19200 baud 8N1 line);
                    0 sends as fast as the terminal takes them
  --interval MS     milliseconds between paced packets (default 10); a USB
                    adapter delivers about every 16.7
  --replay FILE     send FILE's bytes instead of a wave (a regular file, read
                    as it plays): from its start at the first "%s", paused by
                    "%s" and resumed where it paused by "%s", starting over at
                    its end; not with the wave options
  --once            with --replay: stop sending at the end of FILE
  --link PATH       also make PATH a symbolic link to the terminal (replaces
                    an old symbolic link, never another file); removed on exit
  --version         show the version
  --help            show this help

The default draws four cycles of 0.5..4.5 V (samples 26..230) across the
oscilloscope's start-up sweep of 200 samples, inside its 250 vertical span.
Every start begins a cycle at phase 0.

A period of N samples lasts N x 0.08 ms in the oscilloscope's default time
per sample, and N x 0.5208 ms at the line rate (10 bits a byte at 19200
baud), at which this device sends by default: choose 按线路速率 in the
oscilloscope's plot menu to read its periods in its own time. --period 80
reads 6.40 ms (156 Hz) by default and 41.7 ms (24.0 Hz) at the line rate.
)",
                 StartCode, StopCode, StartCode, StopCode, StartCode);
}

// Accepts the text only if strtol consumes all of it and the value lies in min..max, both
// included. "12x" fails because end stops at the x. Empty text is refused up front, since strtol
// would return 0 for it with end already at the terminator.
std::optional<long> parseInteger(const std::string &text, long min, long max)
{
    if (text.empty())
        return std::nullopt;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < min || value > max)
        return std::nullopt;
    return value;
}

// Works like parseInteger() for decimals. strtod also understands "inf" and "nan", and the
// isfinite test keeps those out of the sample and timing arithmetic.
std::optional<double> parseNumber(const std::string &text, double min)
{
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < min)
        return std::nullopt;
    return value;
}

// Returns an error message, empty when the arguments are good.
std::string parseArguments(int argc, char **argv, Options &options)
{
    // Takes both "--name value" and "--name=value". The first error ends parsing, and when an
    // option is repeated the last value wins.
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::optional<std::string> value;
        // Splits at the first '=', so "--link=/tmp/a=b" gives the path "/tmp/a=b". The value has
        // to be copied out before the name is cut short.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--help" || name == "--version" || name == "--once") {
            if (value)
                return name + " takes no value";
            if (name == "--help")
                options.help = true;
            else if (name == "--version")
                options.version = true;
            else
                options.once = true;
            continue;
        }
        const bool waveOption = name == "--wave" || name == "--period" || name == "--vpp"
                || name == "--offset" || name == "--seed" || name == "--noise";
        options.waveGiven = options.waveGiven || waveOption;
        // Checked before a value is fetched, so a misspelt last argument is reported as unknown
        // and not as lacking a value.
        const bool known = waveOption || name == "--rate" || name == "--interval" || name == "--link"
                || name == "--replay";
        if (!known)
            return "unknown argument '" + name + "'";
        if (!value) {
            if (i + 1 >= argc)
                return name + " needs a value";
            // The next argument is taken whatever it looks like. That lets "--offset -1" work, but
            // "--link --once" uses "--once" as the path.
            value = argv[++i];
        }
        const std::string bad = "bad value '" + *value + "' for " + name;
        if (name == "--wave") {
            const auto wave = waveFromName(*value);
            if (!wave)
                return bad + " (sine, square, triangle, saw or noise)";
            options.wave.wave = *wave;
        } else if (name == "--period") {
            const auto period = parseInteger(*value, 2, std::numeric_limits<int>::max());
            if (!period)
                return bad + " (a whole number of samples, at least 2)";
            options.wave.period = int(*period);
        } else if (name == "--vpp") {
            const auto vpp = parseNumber(*value, 0.0);
            if (!vpp)
                return bad + " (volts, at least 0)";
            options.wave.vpp = *vpp;
        } else if (name == "--offset") {
            // The lowest finite double as minimum lets every finite voltage through, negative ones
            // included.
            const auto offset = parseNumber(*value, -std::numeric_limits<double>::max());
            if (!offset)
                return bad + " (volts)";
            options.wave.offset = *offset;
        } else if (name == "--seed") {
            const auto seed = parseInteger(*value, 0, std::numeric_limits<std::uint32_t>::max());
            if (!seed)
                return bad + " (0 to 4294967295)";
            options.wave.seed = std::uint32_t(*seed);
        } else if (name == "--noise") {
            const auto noise = parseInteger(*value, 0, 255);
            if (!noise)
                return bad + " (sample values, 0 to 255)";
            options.wave.noise = int(*noise);
        } else if (name == "--rate") {
            const auto rate = parseInteger(*value, 0, 1000000000);
            if (!rate)
                return bad + " (bytes per second, 0 for as fast as possible)";
            options.rate = *rate;
        } else if (name == "--interval") {
            // The lower bound matters beyond good sense: stream() steps m_nextPacket forward by
            // this interval until it passes the present, and an interval of zero would keep that
            // loop from ending.
            const auto ms = parseNumber(*value, 0.1);
            if (!ms || *ms > 10000)
                return bad + " (milliseconds between packets, 0.1 to 10000)";
            // Kept in whole microseconds, so 16.7 becomes 16700.
            options.interval = std::chrono::microseconds(std::lround(*ms * 1000));
        } else if (name == "--link") {
            if (value->empty())
                return bad;
            options.link = *value;
        } else if (name == "--replay") {
            if (value->empty())
                return bad;
            options.replay = *value;
        }
    }
    // Conflicts are judged after the last argument, so the order of the options makes no
    // difference.
    if (!options.replay.empty() && options.waveGiven)
        return "--replay sends a file, not a wave: drop the wave options";
    if (options.once && options.replay.empty())
        return "--once needs --replay";
    return {};
}

// Signals only wake the event loop through this pipe.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so the
// logging and the exit are left to run(). The pipe does not block, so a full one cannot hang the
// handler, and a byte lost then does no harm because the first one already ends the run.
void onSignal(int signal)
{
    // The handler can interrupt code between a failed call and its look at errno, and write may
    // change errno.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Has to run before the event loop, which polls the read end of the pipe. A signal that arrives
// earlier stays in the pipe as a byte until run() gets to it.
bool installSignalHandlers()
{
    // The pipe comes before the handlers, since onSignal() writes to it as soon as it can be
    // called.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0)
        return false;
    // With SIGPIPE ignored, logging to a closed pipe fails with an error and does not kill the
    // process, which would skip the destructor that removes the link.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// Raw mode turns off echo, line buffering, signal characters and newline translation, any of which
// would alter or swallow sample bytes. The baud rate set here does not pace the output; stream()
// does that from the clock. If the settings cannot be read, the terminal is left as it was.
void makeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return;
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B19200);
    ::tcsetattr(fd, TCSANOW, &tio);
}

// Owns both ends of the pseudo-terminal, the optional link and the replay. open() must succeed
// before slavePath() and run() are of use. run() then handles everything on one thread:
// readCommands() switches streaming on and off, and stream() moves bytes from the wave or the file
// through m_pending to the terminal.
class Simulator
{
public:
    // With replay bytes, they are sent instead of the wave.
    Simulator(const Options &options, std::optional<Replay> replay)
        : m_options(options), m_generator(options.wave), m_replay(std::move(replay))
    {
    }

    ~Simulator()
    {
        // The link goes first, while the terminal it names still exists. Once the descriptors are
        // closed, the system may give the same path to another terminal.
        removeLink();
        for (int fd : {m_master, m_slave}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    // A copy would close the same descriptors and remove the same link a second time.
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Returns false after printing the reason. Whatever was opened by then is released by the
    // destructor, which skips descriptors still at -1.
    bool open()
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
            std::fprintf(stderr, "quorvel-sim: openpty: %s\n", std::strerror(errno));
            return false;
        }
        m_slavePath = name;
        // Our own slave descriptor stays open for the whole run: the terminal
        // stays valid while the program closes and reopens it, and its close
        // never hangs up the master.
        makeRaw(m_slave);
        makeRaw(m_master);
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // Made last, so a program that finds the link finds a terminal already in raw mode.
        return m_options.link.empty() || makeLink();
    }

    const std::string &slavePath() const { return m_slavePath; }

    // Returns the exit code of the process: ExitOk after a signal, ExitFailure when polling or the
    // terminal fails. The end of a single replay does not end the loop, which goes on serving
    // commands.
    int run()
    {
        if (m_replay)
            std::fprintf(stderr, "quorvel-sim: serving %s: %s (%llu bytes)%s, ", m_slavePath.c_str(),
                         m_options.replay.c_str(), static_cast<unsigned long long>(m_replay->size()), m_options.once ? " once" : "");
        else
            std::fprintf(stderr, "quorvel-sim: serving %s: %s, period %d, %g Vpp, offset %g V, ",
                         m_slavePath.c_str(), waveName(m_options.wave.wave), m_options.wave.period,
                         m_options.wave.vpp, m_options.wave.offset);
        if (m_options.rate > 0)
            std::fprintf(stderr, "%ld bytes/s\n", m_options.rate);
        else
            std::fprintf(stderr, "as fast as the terminal takes\n");

        for (;;) {
            // Built afresh on each pass because the wish for POLLOUT changes with the state. It
            // also starts revents at 0, so after a poll cut short by a signal the checks below see
            // no event, and the next poll finds the byte in the pipe.
            pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {m_master, POLLIN, 0}};
            // While nothing is to be sent, poll waits without limit for a command or a signal.
            int timeout = -1;
            if (m_streaming && !exhausted()) {
                // A full terminal (nobody reading) is only watched, never waited
                // on, so commands and signals keep being served.
                if (m_options.rate == 0 || m_blocked)
                    fds[1].events |= POLLOUT;
                if (m_options.rate > 0)
                    timeout = millisecondsUntil(m_nextPacket);
            }
            if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
                std::fprintf(stderr, "quorvel-sim: poll: %s\n", std::strerror(errno));
                return ExitFailure;
            }
            // Looked at before the terminal, so a busy stream cannot delay the exit.
            if (fds[0].revents & POLLIN) {
                unsigned char signal = 0;
                [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &signal, 1);
                std::fprintf(stderr, "quorvel-sim: %s, %llu bytes sent, exiting\n",
                             strsignal(signal), static_cast<unsigned long long>(m_sent));
                return ExitOk;
            }
            // Cannot hang up while our slave descriptor is open; should it
            // happen anyway, stop rather than spin on it.
            if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                std::fprintf(stderr, "quorvel-sim: terminal hung up or failed\n");
                return ExitFailure;
            }
            // Commands come before streaming, so a stop read in this pass takes effect before
            // another byte is written.
            if ((fds[1].revents & POLLIN) && !readCommands())
                return ExitFailure;
            // The state is tested again because a command just read may have changed it.
            if (m_streaming && !exhausted() && !stream(fds[1].revents & POLLOUT))
                return ExitFailure;
        }
    }

private:
    // Rounds up, since poll counts whole milliseconds: with 0.4 ms left, rounding down would give
    // 0 and spin the loop until the packet is due. A time already past gives 0.
    static int millisecondsUntil(Clock::time_point when)
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
        return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

    bool makeLink()
    {
        const char *path = m_options.link.c_str();
        struct stat info {};
        // lstat looks at the link itself and not at its target, so a link left dangling by a
        // terminal that is gone is found and replaced as well.
        if (::lstat(path, &info) == 0) {
            if (!S_ISLNK(info.st_mode)) {
                std::fprintf(stderr, "quorvel-sim: refusing to replace %s: not a symbolic link\n", path);
                return false;
            }
            ::unlink(path);
        }
        if (::symlink(m_slavePath.c_str(), path) != 0) {
            std::fprintf(stderr, "quorvel-sim: cannot link %s: %s\n", path, std::strerror(errno));
            return false;
        }
        // Set only once the link exists, so that removeLink() does not touch a file this run
        // refused to replace.
        m_linked = true;
        return true;
    }

    // Leaves a link alone that someone else has since pointed elsewhere.
    void removeLink()
    {
        if (!m_linked)
            return;
        char target[4096] = {};
        // readlink does not terminate the text it stores, so the comparison below uses the
        // returned length.
        const ssize_t n = ::readlink(m_options.link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string_view(target, size_t(n)) == m_slavePath)
            ::unlink(m_options.link.c_str());
        m_linked = false;
    }

    // Reads up to 256 bytes per pass; poll reports the rest again on the next one. Having nothing
    // to read, or being interrupted, is no failure. Only a real read error returns false and ends
    // the run.
    bool readCommands()
    {
        unsigned char buffer[256];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return true;
            std::fprintf(stderr, "quorvel-sim: read: %s\n", std::strerror(errno));
            return false;
        }
        for (ssize_t i = 0; i < n; ++i)
            command(buffer[i]);
        return true;
    }

    // Only the first character of each code is compared, so a command is a single byte and needs
    // no state between reads. The log line comes before the action because its remark depends on
    // the old m_streaming. A start while already streaming changes nothing, so the wave is not
    // thrown back to its beginning.
    void command(unsigned char byte)
    {
        if (byte == static_cast<unsigned char>(StartCode[0])) {
            std::fprintf(stderr, "quorvel-sim: received '%s': start%s\n", StartCode,
                         m_streaming ? " (already sampling)" : "");
            if (!m_streaming)
                start();
        } else if (byte == static_cast<unsigned char>(StopCode[0])) {
            std::fprintf(stderr, "quorvel-sim: received '%s': stop%s\n", StopCode,
                         m_streaming ? "" : " (not sampling)");
            // Harmless when not streaming: m_pending is empty then, so no bytes go back to the
            // replay.
            stop();
        } else if (byte >= 0x20 && byte < 0x7f) {
            // Only printable ASCII is shown as a character; a control byte could upset the
            // terminal that displays the log.
            std::fprintf(stderr, "quorvel-sim: ignored byte 0x%02X ('%c')\n", byte, byte);
        } else {
            std::fprintf(stderr, "quorvel-sim: ignored byte 0x%02X\n", byte);
        }
    }

    // A wave starts over at every start; a replay goes on where it paused.
    void start()
    {
        m_streaming = true;
        m_blocked = false;
        if (!m_replay)
            m_generator.reset();
        m_pending.clear();
        // The pace is counted afresh from here, so the time spent stopped is not owed as bytes.
        // The first packet leaves one interval later.
        m_paceStart = Clock::now();
        m_paced = 0;
        m_nextPacket = m_paceStart + m_options.interval;
    }

    void stop()
    {
        m_streaming = false;
        // Bytes taken from the file but not yet written are handed back, so the next start goes on
        // with the first unsent one. This must come before the clear, which loses their number.
        if (m_replay)
            m_replay->unread(m_pending.size());
        m_pending.clear();
    }

    // Takes up to count more bytes from the wave or the file.
    void fill(std::size_t count)
    {
        if (!m_replay) {
            m_generator.append(m_pending, count);
            return;
        }
        // Compared with the state after the append, so the message appears on the call that
        // reaches the end or fails, and not on later ones.
        const bool wasFinished = m_replay->finished();
        m_replay->append(m_pending, count);
        if (m_replay->finished() && !wasFinished) {
            if (m_replay->error().empty())
                std::fprintf(stderr, "quorvel-sim: end of %s, sending no more\n", m_options.replay.c_str());
            else
                std::fprintf(stderr, "quorvel-sim: cannot read %s: %s, sending no more\n", m_options.replay.c_str(),
                             m_replay->error().c_str());
        }
    }

    // A single replay that has sent its last byte has nothing to wait for.
    bool exhausted() const { return m_replay && m_replay->finished() && m_pending.empty(); }

    // Returns false only when writing fails; a full terminal or a packet not yet due counts as
    // success. writable says that poll found room in the terminal.
    bool stream(bool writable)
    {
        if (m_options.rate == 0) {
            // Refill and write until the terminal is full; bounded so that a
            // fast reader cannot starve commands and signals.
            for (int round = 0; round < 64 && !exhausted(); ++round) {
                // Refilling waits until the old bytes are gone, so what a full terminal refused
                // goes out first and the order is kept.
                if (m_pending.empty())
                    fill(FastChunk);
                const auto written = writePending(m_pending.size());
                if (!written)
                    return false;
                // run() now asks poll for POLLOUT and calls again when there is room.
                if (m_blocked)
                    break;
            }
            return true;
        }

        const auto now = Clock::now();
        // A wake-up for a command must not send a packet early. The exception is a terminal that
        // was full and has room again, where the overdue bytes need not wait for the next packet.
        if (now < m_nextPacket && !(m_blocked && writable))
            return true;
        // Moves in whole intervals from the start time, so packets keep to a fixed grid. After a
        // late wake-up the missed slots are skipped, and their bytes go out in this packet because
        // the amount comes from the clock.
        while (m_nextPacket <= now)
            m_nextPacket += m_options.interval;

        // What the clock owes since the start, so wake-up latency and short
        // writes never add up to a slower rate. Samples the terminal had no
        // room for are lost, as on a real line, beyond a quarter of a second
        // of backlog.
        const double elapsed = std::chrono::duration<double>(now - m_paceStart).count();
        // Counted from the start and rounded down. At 1920 bytes/s, 10 ms gives 19.2 and so 19
        // bytes, and 20 ms gives 38.4 and so 38 in total; the fractions carry over until a packet
        // has 20.
        const auto due = static_cast<std::uint64_t>(elapsed * double(m_options.rate));
        // That is 480 bytes at the default rate. The floor of 2 serves very low rates: at 1 byte/s
        // a quarter is 0, and with no backlog allowed the count owed would come out as 0 every
        // time.
        const auto backlog = static_cast<std::uint64_t>(std::max(m_options.rate / 4, 2L));
        // With 1000 due and 100 paced, m_paced jumps to 520 and 480 stay owed. The 420 skipped are
        // only counted; nothing is drawn from the wave or the file for them.
        if (due > m_paced + backlog)
            m_paced = due - backlog;
        const auto owed = static_cast<std::size_t>(due - m_paced);

        // m_pending may still hold bytes from a short write, so only the difference is fetched.
        if (m_pending.size() < owed)
            fill(owed - m_pending.size());
        const auto written = writePending(owed);
        if (!written)
            return false;
        // Counts only what the terminal accepted; the rest stays owed at the next call.
        m_paced += *written;
        return true;
    }

    // Writes up to limit pending bytes without waiting; nullopt on failure.
    std::optional<std::size_t> writePending(std::size_t limit)
    {
        // A replay that has reached its end can leave fewer bytes than are owed.
        limit = std::min(limit, m_pending.size());
        std::size_t done = 0;
        // Cleared at each attempt, so the flag tells how the latest write ended. An interrupted
        // write is simply tried again.
        m_blocked = false;
        while (done < limit) {
            const ssize_t n = ::write(m_master, m_pending.data() + done, limit - done);
            if (n > 0) {
                done += std::size_t(n);
            } else if (n < 0 && errno == EAGAIN) {
                m_blocked = true;
                break;
            } else if (n < 0 && errno != EINTR) {
                std::fprintf(stderr, "quorvel-sim: write: %s\n", std::strerror(errno));
                return std::nullopt;
            }
        }
        // Keeps the unwritten rest at the front, in order, for the next attempt.
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(done));
        m_sent += done;
        return done;
    }

    Options m_options;
    WaveGenerator m_generator;
    std::optional<Replay> m_replay;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    bool m_linked = false;
    bool m_streaming = false;
    // The last write found the terminal full, so run() watches for room.
    bool m_blocked = false;
    // Bytes already taken from the wave or the file but not yet accepted by the terminal.
    std::vector<std::uint8_t> m_pending;
    Clock::time_point m_paceStart;
    std::uint64_t m_paced = 0; // bytes sent or given up since m_paceStart
    Clock::time_point m_nextPacket;
    // Bytes accepted over the whole run. Unlike m_paced, a start does not reset it, and it is
    // reported on exit.
    unsigned long long m_sent = 0;
};

} // namespace

// The order limits what a failure leaves behind. The replay file is opened before any terminal or
// link exists, and the signal handlers are in place before the Simulator is made, so SIGINT and
// SIGTERM end run() normally and its destructor removes the link.
int main(int argc, char **argv)
{
    Options options;
    if (const std::string error = parseArguments(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "quorvel-sim: %s\nTry 'quorvel-sim --help'.\n", error.c_str());
        return ExitUsage;
    }
    if (options.help) {
        printUsage(stdout);
        return ExitOk;
    }
    if (options.version) {
        std::printf("quorvel-sim %s\n", QUORVEL_VERSION);
        return ExitOk;
    }
    std::optional<Replay> replay;
    if (!options.replay.empty()) {
        std::string error;
        replay = Replay::open(options.replay, options.once, error);
        if (!replay) {
            std::fprintf(stderr, "quorvel-sim: cannot read %s: %s\n", options.replay.c_str(), error.c_str());
            return ExitFailure;
        }
    }
    if (!installSignalHandlers()) {
        std::fprintf(stderr, "quorvel-sim: cannot install signal handlers: %s\n", std::strerror(errno));
        return ExitFailure;
    }

    Simulator simulator(options, std::move(replay));
    if (!simulator.open())
        return ExitFailure;
    std::printf("%s\n", simulator.slavePath().c_str());
    // Standard output is fully buffered when it is a pipe, so without the flush a program waiting
    // for the path would not get it while the simulator runs.
    std::fflush(stdout);
    return simulator.run();
}
