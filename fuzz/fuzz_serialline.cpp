// The serial line against a real pseudo-terminal, driven by a script: the
// device writes runs of various sizes, the owner's event loop turns, the
// owner's handler spins an event loop of its own (as a message box does),
// commands go out, the owner lets a slow line gather for a while, and the
// line hangs up (device end closed, or TIOCVHANGUP) at any point. Checks:
// every byte the device end accepted is delivered once and in order (all of
// them without a hang-up, a prefix after one), no chunk is empty or over
// the chunk limit, no delivery is nested or made from inside a call of the
// owner's, commands reach the device, and a loss is reported at most once
// and only after a hang-up.
//
// Input: operations of one byte each followed by their arguments.

#include "fuzzinput.h"
#include "acquisition/serialline.h"
#include "support/ptypair.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace {

using Input = FuzzInput;

[[noreturn]] void fail(const char *what, int step)
{
    std::fprintf(stderr, "fuzz_serialline: %s (operation %d)\n", what, step);
    std::abort();
}

char patternByte(qint64 i)
{
    return char(quint8(i ^ (i >> 8) ^ (i >> 16) ^ (i >> 24)));
}

// Runs the event loop until done() or the deadline.
template <typename Done>
bool pumpUntil(Done &&done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    // A pseudo-terminal serves the next input too unless it was hung up:
    // making one (and its symlink's folder) would cost more than the input.
    // Every byte and command of an input is taken before its end, and the
    // line discards what waits at open, so none leaks into the next.
    static std::unique_ptr<PtyPair> kept;
    if (!kept) {
        kept = std::make_unique<PtyPair>();
        if (!kept->isValid())
            fail("no pseudo-terminal", -1);
        ::fcntl(kept->masterFd(), F_SETFL, ::fcntl(kept->masterFd(), F_GETFL) | O_NONBLOCK);
    }
    PtyPair &pty = *kept;

    SerialLine line;
    line.setDevicePath(pty.path());

    int step = -1;
    qint64 written = 0;
    qint64 delivered = 0;
    int losses = 0;
    int depth = 0;
    bool insideCaller = false;
    bool hungUp = false;
    int holdTurns = 0; // the next delivery's handler turns the event loop this often
    QByteArray commands;

    QObject::connect(&line, &SerialLine::received, &line, [&](const QByteArray &bytes) {
        if (insideCaller)
            fail("delivered from inside a call", step);
        if (depth > 0)
            fail("nested delivery", step);
        if (bytes.isEmpty())
            fail("empty chunk", step);
        if (bytes.size() > SerialLine::MaxChunk)
            fail("chunk over the limit", step);
        ++depth;
        for (char c : bytes) {
            if (delivered >= written || c != patternByte(delivered))
                fail("a byte lost, doubled, swapped or never sent", step);
            ++delivered;
        }
        // Bytes that come meanwhile wait for this delivery's end.
        const int turns = std::exchange(holdTurns, 0);
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents();
        --depth;
    });
    QObject::connect(&line, &SerialLine::deviceLost, &line, [&] {
        if (insideCaller)
            fail("loss reported from inside a call", step);
        if (!hungUp)
            fail("loss without a hang-up", step);
        if (line.isOpen())
            fail("lost but still open", step);
        ++losses;
    });
    const auto call = [&](auto &&f) {
        insideCaller = true;
        f();
        insideCaller = false;
    };

    bool opened = false;
    call([&] { opened = line.open(); });
    if (!opened) {
        std::fprintf(stderr, "open: %s\n", qPrintable(line.errorText()));
        fail("the line did not open", step);
    }

    char buffer[8192];
    for (step = 0; !in.atEnd() && step < 200; ++step) {
        switch (in.byte() % 6) {
        case 0: { // the device sends a run
            const int n = (in.word() % sizeof buffer) + 1;
            if (hungUp)
                break;
            for (int i = 0; i < n; ++i)
                buffer[i] = patternByte(written + i);
            const ssize_t taken = ::write(pty.masterFd(), buffer, size_t(n));
            if (taken > 0)
                written += taken;
            break;
        }
        case 1: { // the owner's event loop turns
            const int turns = in.byte() % 4 + 1;
            for (int i = 0; i < turns; ++i)
                QCoreApplication::processEvents();
            break;
        }
        case 2: // the next handler spins an event loop of its own
            holdTurns = in.byte() % 8 + 1;
            break;
        case 3: { // a command
            const char command = (in.byte() & 1) ? 'o' : 'd';
            call([&] { line.send(QByteArray(1, command)); });
            if (!hungUp && line.isOpen())
                commands += command;
            break;
        }
        case 4: // the line goes away
            if (hungUp)
                break;
            hungUp = true;
            if ((in.byte() & 1) == 0 || !pty.hangUp())
                pty.closeMaster();
            break;
        case 5: { // the owner has shown a frame
            // A few milliseconds: the bytes wait all the same, and each
            // input waits out its gathering.
            const int ms = in.byte() % 3;
            call([&] { line.gatherFor(ms); });
            break;
        }
        }
    }

    // Whatever waits must come out once the event loop turns.
    if (!hungUp) {
        if (!pumpUntil([&] { return delivered == written; }, 10000))
            fail("bytes the device sent were never delivered", step);
        QByteArray atDevice;
        if (!pumpUntil([&] {
                char b[256];
                const ssize_t n = ::read(pty.masterFd(), b, sizeof b);
                if (n > 0)
                    atDevice.append(b, n);
                return atDevice.size() >= commands.size();
            }, 10000))
            fail("a command never reached the device", step);
        if (atDevice != commands)
            fail("the commands arrived changed", step);
        if (losses != 0 || !line.isOpen())
            fail("a loss without a hang-up", step);
    } else {
        if (!pumpUntil([&] { return losses > 0; }, 10000))
            fail("a hang-up never reported", step);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (losses != 1)
            fail("a loss reported more than once", step);
    }
    call([&] { line.close(); });
    if (hungUp)
        kept.reset();
    return 0;
}
