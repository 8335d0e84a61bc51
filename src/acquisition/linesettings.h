#ifndef LINESETTINGS_H
#define LINESETTINGS_H

// How the line runs: the device talks 19200 baud, 8 data bits, no parity,
// one stop bit, no flow control. Only the speed can be chosen.
struct LineSettings
{
    int baud = 19200;
};

// Whether a serial line can run at this many baud.
bool isLineSpeed(int baud);

// Puts the line in raw mode with these settings; 0 or the errno of the
// failure. Reads wait for one byte, so that a non-blocking read of nothing is
// EAGAIN, never a 0 that looks like a hang-up.
int applyLineSettings(int fd, const LineSettings &settings);

#endif // LINESETTINGS_H
