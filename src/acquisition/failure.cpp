/*
 * Builds each failure from its kind, its wording and just the details that kind carries; fields
 * not set keep their defaults. The factories go through made(), and of() serves the kinds whose
 * wording is fixed.
 */
#include "acquisition/failure.h"

#include <cerrno>
#include <cstring>

namespace {

QString systemText(int error)
{
    // strerror answers in the locale's encoding, and the QString keeps its own copy, which a later
    // strerror call cannot change.
    return QString::fromLocal8Bit(::strerror(error));
}

const char InUseText[] = "in use by another program";

Failure made(Failure::Kind kind, const QString &text)
{
    Failure failure;
    failure.kind = kind;
    failure.text = text;
    return failure;
}

} // namespace

Failure Failure::system(int error)
{
    Failure failure = made(Kind::System, systemText(error));
    failure.error = error;
    return failure;
}

Failure Failure::inUse(qint64 holder)
{
    const QString text = QLatin1String(InUseText);
    // Holder 4711 adds " (process 4711)"; 0 or a negative holder leaves the plain words, and
    // process becomes 0.
    Failure failure = made(Kind::InUse, holder > 0 ? text + QStringLiteral(" (process %1)").arg(holder) : text);
    failure.process = qMax<qint64>(holder, 0);
    return failure;
}

Failure Failure::staleLockKept(const QString &file, const QString &owner, int error)
{
    // arg() fills in the owner before the file name is joined on, so a "%1" within the path stays
    // as it is.
    QString text = file + QStringLiteral(": 由用户 %1 的已结束进程留下，无法删除").arg(owner);
    // For a refusal the sentence already says enough, so the system's words are left out and error
    // stays 0. Another errno, such as EROFS, is appended in brackets and kept.
    const bool refused = error == EPERM || error == EACCES;
    if (!refused)
        text += QStringLiteral("（%1）").arg(systemText(error));
    Failure failure = made(Kind::StaleLockKept, text);
    failure.file = file;
    failure.owner = owner;
    failure.error = refused ? 0 : error;
    return failure;
}

Failure Failure::lockPathIsFolder(const QString &file)
{
    Failure failure = made(Kind::LockPathIsFolder, file + QStringLiteral(": 锁文件的位置上是一个同名目录，无法加锁"));
    failure.file = file;
    return failure;
}

Failure Failure::lockPathTaken(const QString &file)
{
    Failure failure = made(Kind::LockPathTaken, file + QStringLiteral(": 锁文件的位置上是别的文件，无法加锁"));
    failure.file = file;
    return failure;
}

Failure Failure::of(Kind kind)
{
    switch (kind) {
    case Kind::NotSerialDevice:
        return made(kind, QStringLiteral("not a serial device"));
    case Kind::PtyMaster:
        return made(kind, QStringLiteral("pseudo-terminal master, not a serial line"));
    case Kind::OwnTerminal:
        return made(kind, QStringLiteral("this program's own terminal"));
    case Kind::PathReplaced:
        return made(kind, QStringLiteral("another device took the path's place while it was opened"));
    case Kind::DeviceGone:
        return made(kind, QStringLiteral("Device disappeared from the system"));
    case Kind::InvalidSettings:
        return made(kind, QStringLiteral("Invalid settings"));
    case Kind::NotRegularFile:
        return made(kind, QStringLiteral("Not a regular file"));
    case Kind::InUse:
        return inUse(0);
    // These need details that of() is not given, so the caller gets a None failure. Without a
    // default label, a compiler that checks enum switches can point out a newly added kind.
    case Kind::System:
    case Kind::StaleLockKept:
    case Kind::LockPathIsFolder:
    case Kind::LockPathTaken:
    case Kind::None:
        break;
    }
    return Failure();
}
