/*
 * Carries out the menu commands on the chart and selection tool the binding holds at that moment.
 * Both are fetched anew on each use, and a missing one turns the query into false or the command
 * into a no-op. The cursor aids go to the assigned callbacks, or to local flags while there are
 * none.
 */
#include "charts/tools/BarMenuHost.h"

#include "charts/framework/GeneralChart.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "toolkit/Clipboard.h"
#include "toolkit/Metafile.h"
#include "toolkit/Recording.h"

namespace vx {

bool TBarMenuHostLink::SelectionToolEnabled() const {
    const TSelectedToolEx* s = binding_.Selected();
    return s && s->Enabled;
}

bool TBarMenuHostLink::HasSelection() const {
    const TSelectedToolEx* s = binding_.Selected();
    return s && s->Selected();
}

void TBarMenuHostLink::SelectRange(double min, double max) {
    if (TSelectedToolEx* s = binding_.Selected()) s->SetSelection(true, min, max);
}

void TBarMenuHostLink::Deselect() {
    if (TSelectedToolEx* s = binding_.Selected()) s->SetSelected(false);
}

void TBarMenuHostLink::CopySelection(cscb::TExportType kind) {
    TSelectedToolEx* s = binding_.Selected();
    if (!s) return;
    switch (kind) {
        case cscb::etBmp:
            s->CopySelectionBitmap();
            break;
        case cscb::etEmf:
            s->CopySelectionMetafile(true);
            break;
        case cscb::etTxt: {
            TTextExportOptions options;
            options.XTitle = model_.AxisName();
            options.Headers = true;
            options.Width = cscb::kCopyTextWidth;
            options.XColumn = true;
            s->CopySelectionText({}, {}, options);
            break;
        }
    }
}

void TBarMenuHostLink::CopyScreen(cscb::TExportType kind, double xMin, double xMax) {
    TChart* chart = binding_.Chart();
    if (!chart) return;
    // A chart without a size still gets a 1 x 1 picture instead of an empty canvas.
    const int w = std::max(chart->width(), 1), h = std::max(chart->height(), 1);
    switch (kind) {
        case cscb::etBmp: {
            TBitmap bmp(w, h, clWhite);
            chart->Draw(bmp.Canvas(), bmp.BoundsRect());
            SetClipboardBitmap(bmp);
            break;
        }
        case cscb::etEmf: {
            TRecordingCanvas rec(w, h);
            // The recording gets its white ground as its first operation, before the chart draws
            // over it; the result goes to the clipboard as SVG.
            rec.Brush = {clWhite, bsSolid};
            rec.FillRect({0, 0, w, h});
            chart->Draw(rec, {0, 0, w, h});
            SetClipboardSvg(RecordingToSvg(rec));
            break;
        }
        case cscb::etTxt: {
            TSeriesList list;
            GetActiveSeries(*chart, {}, list);
            // Only the text copy uses xMin and xMax; the two picture kinds draw the chart as it
            // stands.
            CopySeriesAsText(list, model_.AxisName(), true, cscb::kCopyTextWidth, true, xMin, xMax);
            break;
        }
    }
}

void TBarMenuHostLink::SetHollowCross(bool value) {
    // Assign PutHollowCross together with GetHollowCross: with only one of them set, writing and
    // reading would use different places. The viewfinder pair works the same way.
    if (PutHollowCross)
        PutHollowCross(value);
    else
        hollowCross_ = value;
}

void TBarMenuHostLink::SetViewfinder(bool value) {
    if (PutViewfinder)
        PutViewfinder(value);
    else
        viewfinder_ = value;
}

}  // namespace vx
