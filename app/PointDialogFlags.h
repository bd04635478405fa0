// The window flags of the three point set-up dialogs (ruler, phase and spectrogram points):
// a fixed-size dialog with its title, system menu and close button.
#pragma once

#include <Qt>

namespace vx {

inline constexpr Qt::WindowFlags kPointDialogFlags =
    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

}  // namespace vx
