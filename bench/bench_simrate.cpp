// How closely quorvel-sim keeps to --rate: the bytes per second that arrive
// on its terminal, read as the program reads them, against those asked for.
// QUORVEL_SIM names another simulator binary to measure (an older build, say).

#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Measures a simulator's real output rate by running it as a child process and reading its
// terminal. SimRun spawns the process, takes the terminal's path from the first line of its
// output, and opens that terminal raw. BM_SimRate then sends the start byte, discards a warm-up,
// and fits a line through the running byte count over the window. The fitted slope is the reported
// rate. The process lives only as long as its SimRun, so each iteration gets a fresh one.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto WarmUp = std::chrono::milliseconds(300);
constexpr auto Window = std::chrono::seconds(2);

// An empty QUORVEL_SIM counts as unset.
std::string simulatorPath()
{
    const char *path = std::getenv("QUORVEL_SIM");
    return path && *path ? path : QUORVEL_SIM_PATH;
}

// One simulator process, started, with its terminal open and raw.
class SimRun
{
public:
    // Failures are not reported here: they leave m_fd at -1, which start() turns into false.
    explicit SimRun(long rate)
    {
        int out[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string path = simulatorPath();
        const std::string rateText = std::to_string(rate);
        char *argv[] = {const_cast<char *>(path.c_str()), const_cast<char *>("--rate"),
                        const_cast<char *>(rateText.c_str()), nullptr};
        // A failed spawn leaves the pid unspecified, and the destructor signals any positive one.
        if (::posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);

        std::string terminal;
        char c = 0;
        // Ends at the newline, or at end of file if the child exits first; the latter works only
        // because the parent's write end is already closed.
        while (m_pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            terminal += c;
        ::close(out[0]);
        if (terminal.empty())
            return;
        m_fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_fd, TCSANOW, &tio);
        }
    }

    // Waiting after the signal reaps the child, so repeated runs leave no zombies.
    ~SimRun()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // A copy would close the same descriptor and signal the same process twice.
    SimRun(const SimRun &) = delete;
    SimRun &operator=(const SimRun &) = delete;

    bool start() { return m_fd >= 0 && ::write(m_fd, "o", 1) == 1; }

    // Bytes read by one wait-and-read; 0 when nothing came within 100 ms.
    std::size_t readSome()
    {
        pollfd p{m_fd, POLLIN, 0};
        // The timeout lets callers recheck their deadline on a silent terminal, so a phase can
        // overrun by about 100 ms.
        if (::poll(&p, 1, 100) <= 0)
            return 0;
        const ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
        return n > 0 ? std::size_t(n) : 0;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    char m_buffer[65536];
};

void BM_SimRate(benchmark::State &state)
{
    const long rate = long(state.range(0));
    double delivered = 0.0;
    for (auto _ : state) {
        SimRun run(rate);
        if (!run.start()) {
            state.SkipWithError("the simulator did not start");
            return;
        }
        const auto begin = Clock::now();
        while (Clock::now() - begin < WarmUp)
            run.readSome();

        // The slope of the bytes received over time (least squares), so
        // that where the window cuts a packet does not count.
        double n = 0.0, sumT = 0.0, sumB = 0.0, sumTT = 0.0, sumTB = 0.0;
        double bytes = 0.0;
        const auto windowStart = Clock::now();
        const auto windowEnd = windowStart + Window;
        Clock::time_point last = windowStart;
        while (Clock::now() < windowEnd) {
            const std::size_t got = run.readSome();
            if (got == 0)
                continue;
            // Stamped after the read, so each time is paired with a total that includes the bytes
            // just read.
            last = Clock::now();
            bytes += double(got);
            const double t = std::chrono::duration<double>(last - windowStart).count();
            n += 1.0;
            sumT += t;
            sumB += bytes;
            sumTT += t * t;
            sumTB += t * bytes;
        }
        // Zero when all the times are equal, which would leave the slope undefined.
        const double spread = n * sumTT - sumT * sumT;
        if (n < 3.0 || spread <= 0.0) {
            state.SkipWithError("too little data from the simulator");
            return;
        }
        // For totals of 100, 200 and 300 bytes at 1, 2 and 3 s: (3 * 1400 - 6 * 600) / (3 * 14 - 6
        // * 6) = 100 bytes per second.
        delivered = (n * sumTB - sumT * sumB) / spread;
        state.SetIterationTime(std::chrono::duration<double>(last - windowStart).count());
    }
    state.counters["delivered_Bps"] = delivered;
    // Rate 0 gives no target to divide by, so only delivered_Bps is reported for it.
    if (rate > 0)
        state.counters["error_pct"] = (delivered - double(rate)) * 100.0 / double(rate);
}

} // namespace

BENCHMARK(BM_SimRate)
    ->ArgName("rate")
    ->Arg(1920)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
