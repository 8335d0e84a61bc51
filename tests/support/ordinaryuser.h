#ifndef SUPPORT_ORDINARYUSER_H
#define SUPPORT_ORDINARYUSER_H

#include <QString>
#include <QStringList>

#include <sys/types.h>

// The ordinary user the tests run programs as, as people run them: nobody
// when the tests run as root (which the kernel lets through where a user is
// refused), else the user running them, an ordinary one already.

// Whether that is another user than the one running the tests.
bool ordinaryUserIsAnother();
uid_t ordinaryUid();
gid_t ordinaryGid();

// Gives the file or folder (a terminal, a home) to that user.
bool handToOrdinaryUser(const QString &path);

// The command that runs the program as that user, its first element the
// program to start: tests/asnobody.sh --exec, which reaches this build from
// nobody's side without changing any folder's mode. The process started is
// the program itself (its pid, its signals, its status).
QStringList asOrdinaryUser(const QString &program, const QStringList &arguments);

#endif // SUPPORT_ORDINARYUSER_H
