#ifndef APPICON_H
#define APPICON_H

#include <QByteArray>
#include <QIcon>

class StartupCache;

// The theme's icon of the installed program, else the one built into it.
QIcon applicationIcon();
// The same, the theme's answer kept in the cache: looking through the icon
// themes is done again only when they change (iconThemesKey()).
QIcon applicationIcon(const StartupCache &cache);

// What the theme's answer depends on: the theme names, the folders searched
// and, in each, the themes' folders as they stand now.
QByteArray iconThemesKey();

#endif // APPICON_H
