#ifndef SCALETEXT_H
#define SCALETEXT_H

#include "acquisition/capturesession.h"
#include "display/scalelabels.h"

// The scale labels of the plot in the window's language: the times and
// volts of the grid lines and the legend (time and volts per division, the
// time per sample, the trigger: edge, level and, away from the left edge,
// where the crossing stands), under the coordinate system in force (xSpan
// by ySpan plot units) and the session's time per sample and trigger:
//   13.0ms/格  0.613V/格  采样间隔 0.521ms  上升沿 2.50V
ScaleLabels scaleLabels(const CaptureSession &session, int xSpan, int ySpan);

#endif // SCALETEXT_H
