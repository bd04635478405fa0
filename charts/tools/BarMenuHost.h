// The chart popup commands' view of a bar bound to a real chart and selection tool: the
// selection commands, the copies to the clipboard and the cursor aids.
#pragma once

#include <functional>

#include "charts/tools/BarMenuCommands.h"
#include "charts/tools/ScrollBarBinding.h"

namespace vx {

class TBarMenuHostLink final : public cscb::IBarMenuHost {
public:
    TBarMenuHostLink(TScrollBarModel& model, TScrollBarBinding& binding)
        : model_(model), binding_(binding) {}

    // The bar's chart mouse keeps the cursor aids; until it says otherwise they are
    // plain switches here.
    std::function<bool()> GetHollowCross, GetViewfinder;
    std::function<void(bool)> PutHollowCross, PutViewfinder;

    bool HasChart() const override { return binding_.Chart() != nullptr; }
    bool HasSelectionTool() const override { return binding_.Selected() != nullptr; }
    bool SelectionToolEnabled() const override;
    bool HasSelection() const override;
    void SelectRange(double min, double max) override;
    void Deselect() override;
    void CopySelection(cscb::TExportType kind) override;
    void CopyScreen(cscb::TExportType kind, double xMin, double xMax) override;
    bool HollowCross() const override { return GetHollowCross ? GetHollowCross() : hollowCross_; }
    void SetHollowCross(bool value) override;
    bool Viewfinder() const override { return GetViewfinder ? GetViewfinder() : viewfinder_; }
    void SetViewfinder(bool value) override;

private:
    TScrollBarModel& model_;
    TScrollBarBinding& binding_;
    bool hollowCross_ = false, viewfinder_ = false;
};

}  // namespace vx
