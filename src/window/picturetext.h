#ifndef PICTURETEXT_H
#define PICTURETEXT_H

#include "acquisition/capturesession.h"

#include <QDateTime>
#include <QImage>
#include <QString>

// What a saved or copied picture says of itself, so that it can be read
// away from the window: PNG text chunks "Software" (Quorvel and its
// version), "Creation Time" (RFC 3339, local time with its offset),
// "Source" (the device's path, or the opened recording's file name) and
// "Description", English key=value lines of the scale and what is shown:
//   time_per_div_ms=13.02
//   volts_per_div=0.613
//   sample_interval_ms=0.5208
//   trigger=rising 2.50V centre          (free, or auto rising 2.50V left…)
//   holdoff_ms=0                         (with an edge or auto)
//   screen=live                          (history 14:05:09.123, recording 12.345 s)
QString pictureDescription(const CaptureSession &session);
// The text beside an export: the chunks' contents as key=value lines
// (software, creation_time, source, then the description), each ended by a
// newline.
QString exportDescription(const CaptureSession &session, const QDateTime &now = QDateTime::currentDateTime());
QImage describedPicture(QImage picture, const CaptureSession &session,
                        const QDateTime &now = QDateTime::currentDateTime());

#endif // PICTURETEXT_H
