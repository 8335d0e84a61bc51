#ifndef LITERALINTAKE_H
#define LITERALINTAKE_H

#include "acquisition/scopestate.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

class PictureBox;

// The receive procedure done literally, one byte at a time: the byte's text
// into the last-sample box, the solid style and the coordinate system set
// again, then its own clear, point or segment. The reference that the
// optimised intake must match exactly. Returns the box's text (null when no
// byte came).
QString literalTakeSamples(ScopeState &state, PictureBox &picture, QByteArrayView bytes,
                           const std::function<void(const QString &)> &showText = {});

#endif // LITERALINTAKE_H
