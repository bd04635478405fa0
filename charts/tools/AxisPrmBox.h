// The small movable boxes an axis control tool keeps beside its axis (caption, signal
// parameters, marker values): their common base. A box is put beside the axis at its
// first paint after the axis was bound, takes its colours from the chart and the axis
// before each paint, is sized in rows of text, and shows its options in the shared box
// popup (AxisBoxPopupMenu.h).
#pragma once

#include <array>
#include <functional>

#include "charts/framework/BoxToolEx.h"

namespace vx {

class TAxisControlToolEx;

// Which of the three boxes; also the order DefaultBoxPos places them in.
enum TAxisBoxKind : std::uint8_t { abCaption, abSignal, abMarker };

namespace axisbox {

inline constexpr int kMenuOptionCount = 17;

// The margin between an axis and its boxes: the zero marker's width (7, 11 with big handles).
int AxisBoxMargin();

// Where a box goes beside an axis running from pixel s to pixel e: the caption box at the
// top, the signal box just above the middle, the marker box just below; margin g from the
// plot's left edge, or right-aligned to its right edge for an axis on the right.
TPoint DefaultBoxPos(TAxisBoxKind kind, int s, int e, const TRect& plot, bool rightSide, int width,
                     int height, int g);

// The width rule of AdjustWidth: with scale s the box's width lies in aMin .. round(60 s);
// a width that grew past the maximum in this sizing step goes back to max(before, aMax).
int AdjustedWidth(int width, int widthBefore, int aMin, int aMax);

}  // namespace axisbox

class TCustomAxisPrmBox : public TCustomBoxToolEx {
public:
    // (sender, scale, var aMin, var aMax)
    using TAdjustSizeEvent =
        std::function<void(TCustomAxisPrmBox* sender, double scale, int& aMin, int& aMax)>;
    // (sender, canvas, painted rect, text x, row positions, var cancel)
    using TDrawTextRowEvent =
        std::function<void(TCustomAxisPrmBox* sender, TCanvas& canvas, const TRect& rect, int x,
                           const int* y, bool& cancel)>;

    TCustomAxisPrmBox(TAxisControlToolEx* owner, TAxisBoxKind kind);

    TAxisBoxKind Kind() const { return kind_; }
    TAxisControlToolEx* OwnerTool() const { return owner_; }

    bool BgColorAsChart() const { return bgColorAsChart_; }
    void SetBgColorAsChart(bool value);
    bool DefaultBgColorAsChart() const { return defBgColorAsChart_; }
    bool RectColorAsAxis() const { return rectColorAsAxis_; }
    void SetRectColorAsAxis(bool value);

    TNotify OnBoxSetup;
    TNotify OnPopupMenu;
    TAdjustSizeEvent OnAdjustWidth;
    TDrawTextRowEvent BeforeDrawText;

    bool Placed = false;
    bool Raising = false;
    std::uint8_t RowCount() const { return rowCount_; }

    // ---- Menu options 0..16 ----
    bool GetMenuOption(int index) const;
    virtual void SetMenuOption(int index, bool value);
    // Width in pixels that the fixed column needs.
    virtual int ContentWidth() const { return 0; }
    virtual void UpdateLayout(bool fit);
    // Shows the box popup's items that apply to this box.
    virtual void PreparePopupMenu();

    void ClampHeight();
    void AdjustWidth();
    void ChangeRowCount(int oldCount, int newCount);
    // The default place beside the bound axis; false without a tool, chart or axis.
    bool DefaultPos(TPoint& p) const;
    void ShowBoxPopupMenu(int screenX, int screenY);

    // ---- Box overrides ----
    void ConstrainSize(int& w, int& h) override {}
    void SaveDefaults() override;
    void RestoreDefaults() override;
    void DoSize() override;
    void DoRightClick(TShiftState shift, int x, int y, bool& handled) override;
    void DoHint(std::string& text, bool& handled) override;
    void DoBeforeDraw(TCanvas& canvas, TRect& rect) override;
    void Draw(TChart& chart, TCanvas& canvas) override;
    void BringToTop() override;

    bool DesignTime = false;

protected:
    void SetRowCount(std::uint8_t value) { rowCount_ = value; }
    void StoreMenuOption(int index, bool value) {
        menuOptions_[static_cast<std::size_t>(index)] = value;
    }
    // The painted thickness per row: (height - 2 rows) / (10 rows).
    double RowScale() const;

private:
    TAxisControlToolEx* owner_;
    TAxisBoxKind kind_;
    bool bgColorAsChart_ = true;
    bool rectColorAsAxis_ = true;
    bool defBgColorAsChart_ = true;
    bool defRectColorAsAxis_ = true;
    std::uint8_t rowCount_ = 1;
    std::array<bool, axisbox::kMenuOptionCount> menuOptions_;
};

}  // namespace vx
