#ifndef APPICON_H
#define APPICON_H

#include <QIcon>

// The theme's icon of the installed program, else the one built into it.
QIcon applicationIcon();

#endif // APPICON_H
