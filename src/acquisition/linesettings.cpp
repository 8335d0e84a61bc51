/*
 * Maps a baud rate to its termios constant and configures an open serial descriptor with it; one
 * table decides both which speeds are accepted and which can be applied.
 */
#include "acquisition/linesettings.h"

#include <array>
#include <cerrno>
#include <optional>
#include <utility>

#include <termios.h>

namespace {

std::optional<speed_t> speedFor(int baud)
{
    static constexpr std::array<std::pair<int, speed_t>, 18> speeds{{
        {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
        {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
        {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000},
        {1500000, B1500000}, {2000000, B2000000},
    }};
    for (const auto &[rate, speed] : speeds)
        if (rate == baud)
            return speed;
    return std::nullopt;
}

} // namespace

bool isLineSpeed(int baud)
{
    return speedFor(baud).has_value();
}

int applyLineSettings(int fd, const LineSettings &settings)
{
    // Looked up before the descriptor is touched, so an unlisted rate such as 12345 returns EINVAL
    // and leaves the line as it was.
    const std::optional<speed_t> speed = speedFor(settings.baud);
    if (!speed)
        return EINVAL;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return errno;
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK);
    // Must follow cfmakeraw, which clears this flag: a break is then dropped instead of being read
    // as a zero byte.
    tio.c_iflag |= IGNBRK;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem status lines, so a missing carrier does not hang up the line.
    tio.c_cflag |= CLOCAL | CREAD | CS8;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, *speed);
    ::cfsetospeed(&tio, *speed);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0 ? 0 : errno;
}
