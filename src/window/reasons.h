#ifndef REASONS_H
#define REASONS_H

#include "acquisition/failure.h"

#include <QString>

// Why something failed, as the window says it: in its language when it has
// one (an unknown system error by its number and the C library's text),
// otherwise as the layer that met it said it.
QString reasonText(const Failure &failure);

// A system error (errno) in the window's language.
QString systemReason(int error);

// A reason Qt gave for a file (QFileDevice::errorString()): a system error
// Qt words as the C library does is put in the window's language; anything
// else is shown as Qt gave it.
QString fileReason(const QString &qtReason);

#endif // REASONS_H
