// The main image list (imlsMain) and the pictures of the three copy-selection menu items,
// drawn here in place of resources.
#pragma once

#include "toolkit/ImageList.h"

class QPixmap;

namespace vx {

// Indices of the main image list that other windows name.
namespace mi {
// The five secondary statistics panels: breakdown and burn voltage, burn and storage time,
// misfires.
inline constexpr int SecStatPanel = 26;
inline constexpr int PanelClose = 31;
// The cylinder comparison's statistics panels: relative compression (129); maximum,
// minimum, opening time, relative flow, relative exhaust, misfires, injection (139..145).
inline constexpr int CmpCompression = 129;
inline constexpr int CmpStat = 139;
inline constexpr int PanelShow = 32;
inline constexpr int PanelMaximize = 33;
inline constexpr int PanelRestore = 34;
inline constexpr int ResultError = 56;    // "(!) "
inline constexpr int ResultWarning = 57;  // "/!\ "
inline constexpr int ResultInfo = 58;     // "{i} "
inline constexpr int ResultRed = 180;
inline constexpr int ResultYellow = 181;
inline constexpr int ResultGreen = 182;
inline constexpr int ResultUnknown = 183;
inline constexpr int CylinderOrder = 210;
inline constexpr int Cps = 211;
inline constexpr int SparkAngle = 212;
inline constexpr int RpmStr = 213;
inline constexpr int RpmIdle = 214;
inline constexpr int RpmWork = 215;
inline constexpr int Fuel = 216;
inline constexpr int CarPrmMenu = 217;
inline constexpr int EngineVh = 218;
}  // namespace mi

// 16 x 16, 219 images; the ones not named above are blank.
const TImageList& MainImages();

// Image index as a picture with its mask colour transparent (empty out of range).
QPixmap MainImagePixmap(int index);

// Registers "PM_COPY_SELECT_BMP", "PM_COPY_SELECT_EMF" and "PM_COPY_SELECT_TXT" (once).
void RegisterMainPictures();

}  // namespace vx
