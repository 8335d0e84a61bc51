#ifndef ORDINARYUSER_H
#define ORDINARYUSER_H

// The program run as an ordinary user, as people run it: the tests run as
// root, which the kernel lets through where a user is refused (exclusive
// ttys, files without write permission). The user is nobody, through
// setpriv, with a home of its own; what it must reach is handed to it.

#include "e2e/e2efeatures.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {

constexpr uid_t OrdinaryUid = 65534; // nobody
constexpr gid_t OrdinaryGid = 65534; // nogroup

// Gives the user the file or folder (a terminal, a home).
inline bool handToOrdinaryUser(const QString &path)
{
    return ::chown(QFile::encodeName(path).constData(), OrdinaryUid, OrdinaryGid) == 0;
}

// A folder of the test's that the user may pass through (to a device's link).
inline bool openToOrdinaryUser(const QString &folder)
{
    return ::chmod(QFile::encodeName(folder).constData(), 0755) == 0;
}

// The program and its arguments, run as the ordinary user.
inline QStringList asOrdinaryUser(const QString &program, const QStringList &arguments)
{
    return QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
           + arguments;
}

// A writable home for the user under the test's folder, its settings in
// it; the environment to run the program with.
inline QProcessEnvironment ordinaryHome(const QString &testFolder, const QProcessEnvironment &extra = {})
{
    const QString home = testFolder + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/.config"));
    openToOrdinaryUser(testFolder);
    handToOrdinaryUser(home);
    handToOrdinaryUser(home + QStringLiteral("/.config"));
    QProcessEnvironment env = extra;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    return env;
}

// startQuorvel(), as root or as the ordinary user (whose home is made in
// testFolder; the device's terminal is handed to it by the caller).
inline std::unique_ptr<Program> startQuorvelAs(bool ordinary, const XSession &x, const QString &testFolder,
                                               const QStringList &arguments,
                                               const QProcessEnvironment &extra = {})
{
    if (!ordinary)
        return startQuorvel(x, testFolder + QStringLiteral("/config"), arguments, extra);
    auto program = std::make_unique<Program>(
            x, QStringLiteral("setpriv"), asOrdinaryUser(buildPath(QStringLiteral("quorvel")), arguments),
            ordinaryHome(testFolder, extra));
    const bool up = waitUntil([&] { return !program->running() || !mainWindow(x).isEmpty(); }, 20000);
    if (!up || !program->running() || !mainWindowInPlace(x)) {
        qWarning("quorvel did not show its window: %s", qPrintable(program->errors()));
        return {};
    }
    return program;
}

} // namespace e2e

#endif // ORDINARYUSER_H
