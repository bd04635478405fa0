// The rules of the spectrogram point dialog without its widgets: how its controls show a
// point and the point defaults, and how what the user chose goes back.
#pragma once

#include <string>

#include "analyses/spectrum/SpaSettings.h"
#include "app/PointDialogParts.h"
#include "toolkit/Color.h"

namespace vx {

// The controls for a point (its checks X, Y, Z, remark); the default entry follows the point
// defaults.
TPointForm SgmFormFromPoint(const TSpaPointRecord& p, const TSpaPointDefaults& d);
// The controls into the point (the remark cut to 64 characters); no colour switches the
// spectrogram's colour on, any other colour switches it off and becomes the background.
void SgmFormToPoint(const TPointForm& f, TSpaPointRecord& p);
// The controls into the point defaults (not the remark).
void SgmFormToDefaults(const TPointForm& f, TSpaPointDefaults& d);
// A new point's settings from the defaults.
void SgmApplyDefaults(const TSpaPointDefaults& d, TSpaPointRecord& p);
// What "Применить ко всем" copies: the show flags, the corner and the background (not the
// remark).
void SgmCopyLook(const TSpaPointRecord& from, TSpaPointRecord& to);

}  // namespace vx
