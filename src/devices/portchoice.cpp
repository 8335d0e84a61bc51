/*
 * Chooses the device path from the sources given, and holds the naming and ordering rules for
 * serial ports. The choice works on its arguments alone and does not look at the file system, so a
 * path that was asked for is returned even when no such port is in the list.
 */
#include "devices/portchoice.h"

#include <algorithm>

PortChoice choosePort(const QByteArray &commandLine, const QByteArray &environment,
                      const QByteArray &remembered, const QList<PortCandidate> &present)
{
    if (!commandLine.isEmpty())
        return {commandLine, PortSource::CommandLine};
    if (!environment.isEmpty())
        return {environment, PortSource::Environment};
    if (!remembered.isEmpty())
        return {remembered, PortSource::Remembered};
    const auto adapters = std::count_if(present.cbegin(), present.cend(),
                                        [](const PortCandidate &p) { return p.usbAdapter; });
    // With two or more adapters any pick would be a guess, so the default is used as if there were
    // none.
    if (adapters == 1) {
        const auto only = std::find_if(present.cbegin(), present.cend(),
                                       [](const PortCandidate &p) { return p.usbAdapter; });
        return {only->path, PortSource::OnlyUsbAdapter};
    }
    return {QByteArray(DefaultPort), PortSource::Default};
}

bool isUsbSerialAdapter(const QString &portName, bool hasVendorIdentifier)
{
    // The part after the last slash, so "ttyUSB0" and "/dev/ttyUSB0" are judged alike.
    const QString name = portName.section(QLatin1Char('/'), -1);
    return hasVendorIdentifier
            && (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM")));
}

bool naturalLess(const QByteArray &a, const QByteArray &b)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Leading zeros aside, the longer run is the larger number.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // For ttyUSB2 and ttyUSB10 the runs are 1 and 2 digits long, so 2 comes first. No
            // number is built, so a run of any length cannot overflow.
            if (endA - i != endB - j)
                return endA - i < endB - j;
            for (; i < endA; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j];
            }
            continue;
        }
        // Compared unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
        if (a[i] != b[j])
            return quint8(a[i]) < quint8(b[j]);
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    // Equal as numbers ("01" and "1"): the plain order decides.
    return a < b;
}
