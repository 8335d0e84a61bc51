#ifndef FAILURE_H
#define FAILURE_H

#include <QString>

// Why opening, locking, reading, writing or recording failed, as the code
// that met it knows it. The window words it in its own language from kind
// and the details; text is how this layer says it by itself (the C
// library's words for a system error), for the command line and for a
// window that names no language.
struct Failure
{
    enum class Kind {
        None,
        System,           // error: the errno value
        NotSerialDevice,  // a file, a folder, a device that is no terminal
        PtyMaster,        // the master side of a pseudo-terminal
        OwnTerminal,      // the terminal this program runs in
        PathReplaced,     // another node took the path's place while it was opened
        DeviceGone,       // the device went away while open
        InvalidSettings,  // a speed no line runs at
        InUse,            // process: the holder, 0 when not known
        StaleLockKept,    // file, owner; error when not a refusal
        LockPathIsFolder, // file
        LockPathTaken,    // file: something other than a lock file
        NotRegularFile,   // a recording to a device, a FIFO or a folder
    };

    Kind kind = Kind::None;
    int error = 0;
    qint64 process = 0;
    QString file;
    QString owner;
    QString text;

    bool isNone() const { return kind == Kind::None; }

    static Failure system(int error);
    static Failure inUse(qint64 holder);
    static Failure staleLockKept(const QString &file, const QString &owner, int error);
    static Failure lockPathIsFolder(const QString &file);
    static Failure lockPathTaken(const QString &file);
    // A kind that carries no details.
    static Failure of(Kind kind);
};

#endif // FAILURE_H
