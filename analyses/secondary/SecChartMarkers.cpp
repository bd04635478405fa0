// The main chart's two markers, its selection and the marker read-out box.
#include <QApplication>

#include "analyses/common/widgets/MarkerPair.h"
#include "analyses/secondary/SecChart.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/ScrollBarControlBar.h"

namespace vx {

namespace {

// The read-out rows as the panel's labels: marker 1 purple, marker 2 green, the differences
// maroon. The markers keep the tool's own pen, which no cylinder's colour takes.
constexpr TColor kRowColours[3] = {clPurple, clGreen, clMaroon};

}  // namespace

// Needs the chart, the frame bar and the axis tools to exist already, since it wires the markers
// into all of them.
void TSecMainChart::BuildMarkers() {
    const auto markers = MakeMarkerPair(*chMain, 0.4, 0.6);
    for (int i = 0; i < 2; ++i) {
        TMarkerToolEx* m = markers[static_cast<std::size_t>(i)];
        m->Hint = "Маркер. Перейти к соответствующему участку исходного сигнала - двойной щелчок";
        m->OnChange = [this](TMarkerToolEx*) { MarkersMoved(); };
        // The index is captured by value because the loop variable is gone when the event comes.
        // Both positions are read through the members at that moment, so they are the current
        // ones.
        m->OnDblClick = [this, i](TMarkerToolEx*) {
            if (MarkerDblClick) MarkerDblClick(i + 1, mrtxM1->Value(), mrtxM2->Value());
        };
        (i == 0 ? mrtxM1 : mrtxM2) = m;
    }
    cscbMain->Marker1 = mrtxM1;
    cscbMain->Marker2 = mrtxM2;
    for (TAxisControlToolEx* t : axes) {
        t->MarkerBox()->SetMarker1(mrtxM1);
        t->MarkerBox()->SetMarker2(mrtxM2);
    }

    stxMain = new TSelectedToolEx(chMain);
    stxMain->setObjectName("stxMain");
    stxMain->SetParentChart(chMain);
    cscbMain->Binding().SetSelected(stxMain);

    // Column 0 the angles, column 1 the times; rows marker 1, marker 2, their difference.
    MarkerPosBox = new TGridBoxToolEx(chMain);
    MarkerPosBox->setObjectName("MarkerPosBox");
    MarkerPosBox->SetParentChart(chMain);
    MarkerPosBox->SetColRow(2, 3);
    MarkerPosBox->SetSize(220, 48);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r) MarkerPosBox->SetCellFontColor(c, r, kRowColours[r]);
    // Hidden before the handler below is attached, so this initial change is not reported through
    // MarkerBoxVisibleChanged.
    MarkerPosBox->SetVisible(false);
    MarkerPosBox->OnBoxVisibleChange = [this](TCustomBoxToolEx* box) {
        if (MarkerBoxVisibleChanged) MarkerBoxVisibleChanged(box->Visible());
    };
}

void TSecMainChart::MarkersMoved() {
    // Calling an empty std::function throws, so a window that sets no handler is skipped.
    if (MarkersChanged) MarkersChanged(mrtxM1->Value(), mrtxM2->Value());
}

// Raster and overlay lay the slots over one common range, so one slot's scale serves them; in the
// parade views the position decides the slot. SecMapChartX may overwrite x in the compact view,
// which stays local because x is passed by value.
double TSecMainChart::MarkerTime(double x) const {
    if (!frameDrawn_) return SecNaN();
    if (layout_.ViewMode >= svRaster) return SecDisplayToTime(scales_, x);
    return SecMapChartX(scales_, layout_.ViewMode, x);
}

std::string TSecMainChart::FormatDegrees(double x, bool difference) const {
    return cscbMain->Model().FormatAxisValue(true, difference, x);
}

void TSecMainChart::SetMarkerCells(const std::array<std::string, 6>& texts) {
    MarkerPosBox->BeginUpdate();
    // The texts run column by column: index 4 goes to column 1, row 1, the time of marker 2.
    for (int k = 0; k < 6; ++k)
        MarkerPosBox->SetCellText(k / 3, k % 3, texts[static_cast<std::size_t>(k)]);
    MarkerPosBox->EndUpdate();
}

void TSecMainChart::SetMarkerCellHints(const std::array<std::string, 6>& hints) {
    for (int k = 0; k < 6; ++k)
        MarkerPosBox->SetCellHint(k / 3, k % 3, hints[static_cast<std::size_t>(k)]);
}

bool TSecMainChart::HasSelection() const {
    return stxMain->Selected();
}

void TSecMainChart::CopySelection(int kind) {
    // The cast below relies on the first three values of TExportType matching bitmap, metafile and
    // text in that order; other kinds are refused here.
    if (!stxMain->Selected() || kind < 0 || kind > 2) return;
    cscbMain->MenuHost().CopySelection(static_cast<cscb::TExportType>(kind));
}

void TSecMainChart::SetMarkerBoxVisible(bool visible) {
    // A repeated request for the present state ends here, so a handler that echoes the state back
    // causes no second change.
    if (MarkerPosBox->Visible() != visible) MarkerPosBox->SetVisible(visible);
}

bool TSecMainChart::MarkerBoxVisible() const {
    return MarkerPosBox->Visible();
}

}  // namespace vx
