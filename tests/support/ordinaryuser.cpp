/*
 * Every answer follows the effective uid at the moment of the call: 0 selects the fixed nobody
 * ids, anything else the process's own.
 */
#include "support/ordinaryuser.h"

#include <QFile>

#include <unistd.h>

namespace {

constexpr uid_t NobodyUid = 65534;
constexpr gid_t NobodyGid = 65534; // nogroup

} // namespace

bool ordinaryUserIsAnother()
{
    return ::geteuid() == 0;
}

uid_t ordinaryUid()
{
    return ordinaryUserIsAnother() ? NobodyUid : ::geteuid();
}

gid_t ordinaryGid()
{
    return ordinaryUserIsAnother() ? NobodyGid : ::getegid();
}

bool handToOrdinaryUser(const QString &path)
{
    // Without root, what the tests make is the user's already.
    if (!ordinaryUserIsAnother())
        return QFile::exists(path);
    // Not recursive: what a folder already holds keeps its owner.
    return ::chown(QFile::encodeName(path).constData(), NobodyUid, NobodyGid) == 0;
}

QStringList asOrdinaryUser(const QString &program, const QStringList &arguments)
{
    if (!ordinaryUserIsAnother())
        return QStringList{program} + arguments;
    // The script is an argument to sh, so it needs no execute permission.
    return QStringList{QStringLiteral("/bin/sh"), QStringLiteral(QUORVEL_TESTS_DIR "/asnobody.sh"),
                       QStringLiteral("--exec"), program}
           + arguments;
}
