/*
 * Settles which port to use and which source decided it. The first non-empty one of command line,
 * environment and remembered path wins as it stands, even when no such port is present.
 */
#include "acquisition/portchoice.h"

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
    // Two or more adapters leave no clear choice and fall through to DefaultPort, just as none
    // does.
    if (adapters == 1) {
        const auto only = std::find_if(present.cbegin(), present.cend(),
                                       [](const PortCandidate &p) { return p.usbAdapter; });
        return {only->path, PortSource::OnlyUsbAdapter};
    }
    return {QByteArray(DefaultPort), PortSource::Default};
}

bool isUsbSerialAdapter(const QString &portName, bool hasVendorIdentifier)
{
    // Keeps the last part of a path, so /dev/ttyUSB0 and ttyUSB0 both give ttyUSB0.
    const QString name = portName.section(QLatin1Char('/'), -1);
    return hasVendorIdentifier
            && (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM")));
}
