// The one context menu of every crank-angle ruler and its satellite boxes. Its fixed item
// layout covers the marker box's orientation, the phase box, the satellite switches, the
// engine-cycle marking, the reference points, the autotune submenu (filled by windows) and
// the lock, hide, anchor and stick items of a box. Before it pops up it is prepared for the
// box that was right-clicked; a chosen item becomes the command group * 256 + index, which
// the ruler of that box executes (TRulerToolEx::HandleMenuCommand).
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "charts/framework/BoxToolEx.h"
#include "toolkit/Menus.h"

namespace vx {

class TRulerToolEx;

// Top-level items.
enum TRulerMenuItem : int {
    rmAlignHr,
    rmAlignVr,
    rmPhaseDp,
    rmPhaseName,
    rmTransMore,
    rmTransLess,
    rmShowMrBox,
    rmShowTbBox,
    rmShowPhBox,
    rmShowImBox,
    rmMarking,
    rmList,
    rmRpt,
    rmAutotune,
    rmSeparator1,
    rmLockMove,
    rmLockSize,
    rmHideBlock,
    rmSeparator2,
    rmAnchors,
    rmSnap,
    rmRulerSetup,
    RulerMenuRootCount
};
// Items of the marking submenu (10) the ruler reads or rewrites.
inline constexpr int rmMarkingCylinder = 2;
inline constexpr int rmMarkingValveTime = 3;

inline constexpr int RulerMenuPictureCount = 25;
inline constexpr int RulerMenuIconWidth = 24;

// Texts for the items windows add.
inline constexpr const char* RulerMenuContinuousScale = "&Непрерывная шкала";
inline constexpr const char* RulerMenuContinuousScaleHint =
    "Использовать непрерывную шкалу линейки, отменив ранее выполненную автоподстройку шкалы";
inline constexpr const char* RulerMenuNoAxis = "&Не использовать";
inline constexpr const char* RulerMenuNoAxisHint =
    "Не связывать точку, с какой либо вертикальной осью";
// printf format: the axis name.
inline constexpr const char* RulerMenuAxisHintFormat =
    "Выберете \"%s\" в качестве источника при расчете вертикальной позиции точки";
// printf format: the cylinder number.
inline constexpr const char* RulerMenuCylinderHintFormat =
    "Показать / скрыть разметку для цилиндра номер %d";

class TRulerPopupMenu final : public TMenuItemPainter {
public:
    // The shared instance, made on first use and freed when the program ends.
    static TRulerPopupMenu& Instance();
    // Frees the shared instance (a later Instance makes a new one).
    static void Free();
    ~TRulerPopupMenu() override;

    TPopupMenu& Menu() { return *menu_; }
    // Top-level item group, or its sub-item index (-1: the top-level item itself).
    TMenuItem& Item(int group, int index = -1) const;

    // The box the menu was last prepared for (the ruler or one of its satellites).
    TCustomBoxToolEx* Box() const { return box_; }
    void SetBox(TCustomBoxToolEx* box) { box_ = box; }
    // Receives the command of a chosen item.
    std::function<void(std::uint16_t command)> OnCommand;

    // The handler of every fixed item: a disabled or hidden item, one with children or one
    // below the second level gives nothing; otherwise OnCommand (group * 256 + index).
    void Click(TMenuItem& item);

    // The look of the menu's items; windows give it to the items they add.
    void MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) override;
    void DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) override;

private:
    TRulerPopupMenu();
    void Build();

    std::unique_ptr<TPopupMenu> menu_;
    QPointer<TCustomBoxToolEx> box_;
};

// Prepares the shared menu for box (the ruler itself or its marker, table or phase box):
// the items that apply, their check marks, the ruler's UpdatePopupMenu and its OnPopupMenu.
void PrepareRulerMenu(TRulerToolEx& ruler, TCustomBoxToolEx& box);
// Prepares and pops the menu up at the screen point; the choice runs through the event loop.
void ShowRulerMenu(TRulerToolEx& ruler, TCustomBoxToolEx& box, TPoint screen);

// The pictures of the menu's own items (drawn in RulerMenuPictures.cpp), once.
void RegisterRulerMenuPictures();
std::string_view RulerMenuPictureName(int index);

}  // namespace vx
