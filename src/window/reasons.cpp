#include "window/reasons.h"

#include "window/captions.h"
#include "app/translations.h"

#include <cerrno>
#include <cstring>

namespace {

struct SystemReason
{
    int error;
    const char *text;
};

// The errors opening, locking, reading, writing, recording and saving can
// meet on Linux.
const SystemReason SystemReasons[] = {
    {ENOENT, reason::NoSuchFile},
    {EACCES, reason::PermissionDenied},
    {EPERM, reason::NotPermitted},
    {EBUSY, reason::Busy},
    {ENODEV, reason::NoSuchDevice},
    {ENXIO, reason::NoSuchDeviceOrAddress},
    {ENOTTY, reason::NotATerminal},
    {EROFS, reason::ReadOnly},
    {ENOSPC, reason::NoSpace},
    {EDQUOT, reason::QuotaExceeded},
    {EIO, reason::InputOutput},
    {ENOTDIR, reason::NotAFolder},
    {EISDIR, reason::IsAFolder},
    {ELOOP, reason::TooManyLinks},
    {ENAMETOOLONG, reason::NameTooLong},
    {EMFILE, reason::TooManyOpenFiles},
    {ENFILE, reason::TooManyOpenFilesInSystem},
    {ENOMEM, reason::OutOfMemory},
    {EINVAL, reason::InvalidArgument},
    {EAGAIN, reason::TryAgain},
    {EFBIG, reason::FileTooLarge},
    {EEXIST, reason::FileExists},
    {EPIPE, reason::BrokenPipe},
    {EINTR, reason::Interrupted},
};

QString libraryText(int error)
{
    // strerror() may reuse its buffer at the next call; the conversion copies the text out first.
    return QString::fromLocal8Bit(::strerror(error));
}

QString ownReason(const Failure &failure)
{
    using Kind = Failure::Kind;
    switch (failure.kind) {
    case Kind::System:
        return systemReason(failure.error);
    case Kind::NotSerialDevice:
        return text(reason::NotSerialDevice);
    case Kind::PtyMaster:
        return text(reason::PtyMaster);
    case Kind::OwnTerminal:
        return text(reason::OwnTerminal);
    case Kind::PathReplaced:
        return text(reason::PathReplaced);
    case Kind::DeviceGone:
        return text(reason::DeviceGone);
    case Kind::InvalidSettings:
        return text(reason::InvalidSettings);
    case Kind::InUse:
        // A number of 0 or less gives the text that names no process.
        return failure.process > 0 ? text(reason::InUseByProcess).arg(failure.process) : text(reason::InUse);
    case Kind::StaleLockKept: {
        // Both names go in by one arg() call: chained calls would take a %1 or %2 inside a file
        // name for a placeholder.
        const QString kept = text(reason::StaleLockKept).arg(failure.file, failure.owner);
        return failure.error ? text(reason::WithCause).arg(kept, systemReason(failure.error)) : kept;
    }
    case Kind::LockPathIsFolder:
        return text(reason::LockPathIsFolder).arg(failure.file);
    case Kind::LockPathTaken:
        return text(reason::LockPathTaken).arg(failure.file);
    case Kind::NotRegularFile:
        return text(message::NotRegularFile);
    case Kind::None:
        break;
    }
    return QString();
}

} // namespace

QString reasonText(const Failure &failure)
{
    if (windowLanguage() == Language::Unnamed)
        return failure.text;
    return ownReason(failure);
}

QString systemReason(int error)
{
    if (windowLanguage() == Language::Unnamed)
        return libraryText(error);
    for (const SystemReason &known : SystemReasons) {
        if (known.error == error)
            return text(known.text);
    }
    // ETIMEDOUT, 110 on Linux, is not in the table, so it gives 110 and strerror()'s text.
    return text(reason::OtherSystemError).arg(QString::number(error), libraryText(error));
}

QString fileReason(const QString &qtReason)
{
    if (windowLanguage() == Language::Unnamed)
        return qtReason;
    for (const SystemReason &known : SystemReasons) {
        // Qt gives only a text, so each known errno is worded again and compared.
        // qt_error_string() is tried too because Qt's translator can change a few of its texts,
        // which then no longer equal strerror()'s.
        if (qtReason == libraryText(known.error) || qtReason == qt_error_string(known.error))
            return text(known.text);
    }
    return qtReason;
}
