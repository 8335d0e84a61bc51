#ifndef ORDINARYUSER_H
#define ORDINARYUSER_H

// The program run as an ordinary user, as people run it: the tests run as
// root, which the kernel lets through where a user is refused (exclusive
// ttys, files without write permission). The user is nobody
// (support/ordinaryuser.h), with a home of its own; what it must reach is
// handed to it.

#include "e2e/e2efeatures.h"
#include "support/ordinaryuser.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {

// A folder of the test's that the user may pass through (to a device's link).
inline bool openToOrdinaryUser(const QString &folder)
{
    return ::chmod(QFile::encodeName(folder).constData(), 0755) == 0;
}

// A writable home for the user under the test's folder, its settings and
// its runtime folder in it (else Qt makes one in the temporary folder, and
// leaves it there); the environment to run the program with.
inline QProcessEnvironment ordinaryHome(const QString &testFolder, const QProcessEnvironment &extra = {})
{
    const QString home = testFolder + QStringLiteral("/home");
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(home + QStringLiteral("/.config"));
    QDir().mkpath(home + QStringLiteral("/.cache"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    openToOrdinaryUser(testFolder);
    for (const QString &path : {home, home + QStringLiteral("/.config"), home + QStringLiteral("/.cache"), runtime})
        handToOrdinaryUser(path);
    QProcessEnvironment env = extra;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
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
    QStringList command = asOrdinaryUser(buildPath(QStringLiteral("quorvel")), arguments);
    const QString launcher = command.takeFirst();
    auto program = std::make_unique<Program>(x, launcher, command, ordinaryHome(testFolder, extra));
    const bool up = waitUntil([&] { return !program->running() || !mainWindow(x).isEmpty(); });
    if (!up || !program->running() || !mainWindowInPlace(x)) {
        qWarning("quorvel did not show its window: %s", qPrintable(program->errors()));
        return {};
    }
    return program;
}

} // namespace e2e

#endif // ORDINARYUSER_H
