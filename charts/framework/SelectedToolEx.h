// The selection of a chart: a translucent band over a stretch of the bottom axis with two
// handles under its borders. The user drags the handles or moves the borders with keys;
// the scroll control bar starts selections (SetSelectionPx) and tells the data range.
// Windows read SelMin/SelMax and copy the selected part as a picture or a text table.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "charts/framework/ChartCustomToolEx.h"
#include "charts/framework/GeneralChart.h"
#include "toolkit/Color.h"
#include "toolkit/Cursors.h"
#include "toolkit/Geometry.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

class TChartAxis;

inline constexpr TCursor crMarkerSel = 200;

// What CopySelectionText passes to the text table.
struct TTextExportOptions {
    std::string XTitle;
    bool Headers = true;
    int Width = 12;
    bool XColumn = true;
};

class TSelectedToolEx : public TChartCustomToolEx {
public:
    explicit TSelectedToolEx(QObject* owner = nullptr);

    // Off: no mouse and no keys (the band is still painted).
    bool Enabled = true;
    bool SelfControlCursor = true;
    bool EnabledStretch = false;
    bool EnabledCompress = true;
    TColor SelectedBrushColor() const { return brushColor_; }
    TColor SelectedPenColor() const { return penColor_; }
    TColor SelectedMarkerColor() const { return markerColor_; }
    TTransparency SelectedTransparency() const { return transparency_; }
    void SetSelectedBrushColor(TColor value);
    void SetSelectedPenColor(TColor value);
    void SetSelectedMarkerColor(TColor value);
    void SetSelectedTransparency(TTransparency value);

    std::function<void(TSelectedToolEx*)> OnChange;
    std::function<void(TSelectedToolEx*)> OnChangeSelected;
    std::function<void(TSelectedToolEx*)> OnDblClick;
    // Set by the scroll control bar; used only when both are assigned.
    std::function<void(double min, double max)> OnSetViewRange;
    std::function<void()> OnRestoreView;

    bool Selected() const { return selected_; }
    double SelMin() const { return selMin_; }
    double SelMax() const { return selMax_; }
    double DataMin() const { return dataMin_; }
    double DataMax() const { return dataMax_; }
    int DragMode() const { return dragMode_; }

    void SetSelection(bool activate, double a, double b);
    // The smaller pixel is the left border; P2 is the moving border of the drag that follows.
    void SetSelectionPx(int p1, int p2);
    // False removes the selection; true does nothing.
    void SetSelected(bool value);
    void SetDataRange(double min, double max);

    // 0 none, 1 left handle, 2 right handle.
    int HitTest(int x, int y);
    // The size of a copied picture (the copy-size rule).
    TSize CopySize();
    // Each shows the selection as the view while it copies, and restores the view after.
    void CopySelectionBitmap();
    void CopySelectionMetafile(bool enhanced);
    TExportStatus CopySelectionText(std::span<TChartSeries* const> series,
                                    std::span<TChartSeries* const> excluded,
                                    const TTextExportOptions& options);

    // The seven shortcuts in their fixed order.
    static constexpr TShortCut kShortCuts[7] = {0x2025, 0x2027, 0x4027, 0x4025,
                                                0x4041, 0x6041, 0x6044};

    void ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) override;
    void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x, int y,
                    int wheelDelta, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;
    void ShortCut(TShortCut key, bool& handled) override;
    void Draw(TChart& chart, TCanvas& canvas) override;

private:
    class TViewScope;
    TChartAxis* Axis() const;
    void BordersFromValues();
    void ValuesFromBorders();
    void SetChartCursor(TCursor cursor);
    void ColorChanged();
    void PaintBand(TCanvas& c, int ox, int oy, int w, int h, bool leftHandle, bool rightHandle,
                   bool cutLeft, bool cutRight);

    TColor brushColor_ = 0xCBB1A7;
    TColor penColor_ = 0x6A240A;
    TColor markerColor_ = 0xF0CAA6;
    TTransparency transparency_ = 70;

    bool selected_ = false;
    double selMin_ = 0, selMax_ = 0;
    int leftPx_ = 0, rightPx_ = 0;
    double dataMin_ = 0, dataMax_ = 1000;
    int dragMode_ = 0;  // 1: the right border moves, 2: the left one
    bool dragOnHandle_ = false;
    int dragOffset_ = 0;
    bool hoverCursor_ = false;

    TShortCut keys_[7];
    const TShortCut* keyRefs_[7];
};

}  // namespace vx
