// The commands of the scroll control bar's chart popup menu without the menu: which items a
// bar shows and enables, and what a command number does. The menu widget, the shortcuts and
// the windows all come through ExecCommand, so a command is checked the same way whichever
// way it comes. The bar's chart and selection tool are reached through IBarMenuHost.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "charts/tools/ScrollBarModel.h"

namespace vx {
class TChartScrollControlBar;
}

namespace vx::cscb {

enum TPopupMenuItem : std::uint8_t {
    pmHollowCross,
    pmViewfinder,
    pmSeparator1,
    pmSelectAll,
    pmSelectScreen,
    pmDeselect,
    pmSeparator2,
    pmCopySelect,
    pmCopySelectAsBmp,
    pmCopySelectAsEmf,
    pmCopySelectAsTxt,
    pmCopyScreen,
    pmCopyScreenAsBmp,
    pmCopyScreenAsEmf,
    pmCopyScreenAsTxt,
    pmExportSelect,
    pmExportSelectAsBmp,
    pmExportSelectAsEmf,
    pmExportSelectAsTxt,
    pmExportScreen,
    pmExportScreenAsBmp,
    pmExportScreenAsEmf,
    pmExportScreenAsTxt,
    pmAddSelect,
    pmAddSelectReport,
    pmAddSelectDatabase,
    pmAddSelectEtalon,
    pmSeparator3,
    pmSaveSelect,
    pmPrintSelect,
    pmSetup,
};
inline constexpr int kPopupMenuItemCount = 31;
using TPopupMenuItems = TSmallSet<TPopupMenuItem>;
inline constexpr TPopupMenuItems kAllPopupMenuItems = TPopupMenuItems::FromBits(0x7FFFFFFFU);

enum TExportRange : std::uint8_t { erSelect, erScreen };
enum TExportType : std::uint8_t { etBmp, etEmf, etTxt };

inline constexpr int kChartMenuRootCount = 20;
// Root items of the chart popup menu that belong to the windows (hidden before each popup).
inline constexpr std::array<int, 4> kUserItems = {2, 7, 14, 18};
// The width of a cell of the copied text tables.
inline constexpr int kCopyTextWidth = 24;

// The member of VisiblePopupMenu that shows a root item (root) or one of its sub-items
// (sub >= 0); -1 for the user items.
int PopupMenuMember(int root, int sub = -1);

// What the commands need of the bar's chart and its selection tool.
class IBarMenuHost {
public:
    virtual ~IBarMenuHost() = default;
    virtual bool HasChart() const = 0;
    virtual bool HasSelectionTool() const = 0;
    virtual bool SelectionToolEnabled() const = 0;
    // A selection tool whose selection is on.
    virtual bool HasSelection() const = 0;
    virtual void SelectRange(double min, double max) = 0;
    virtual void Deselect() = 0;
    virtual void CopySelection(TExportType kind) = 0;
    // The visible part of the chart [xMin, xMax] (text: those X limits).
    virtual void CopyScreen(TExportType kind, double xMin, double xMax) = 0;
    virtual bool HollowCross() const = 0;
    virtual void SetHollowCross(bool value) = 0;
    virtual bool Viewfinder() const = 0;
    virtual void SetViewfinder(bool value) = 0;
};

// The enabled state of the root items, as the popup shows them.
struct TChartMenuState {
    bool HollowCross = false, Viewfinder = false;
    std::array<bool, kChartMenuRootCount> Enabled{};
};

class TBarMenuCommands {
public:
    using TNotify = std::function<void(TChartScrollControlBar* sender)>;

    TBarMenuCommands(TScrollBarModel& model, IBarMenuHost& host) : model_(model), host_(host) {}

    TPopupMenuItems VisiblePopupMenu = kAllPopupMenuItems;
    // The bar the events name (nullptr in tests of the commands alone).
    TChartScrollControlBar* Sender = nullptr;

    TNotify OnPopupMenu;
    TNotify OnGridPopupMenu;
    std::function<void(TChartScrollControlBar* sender, TExportRange range, TExportType type)>
        OnExport;
    TNotify OnAddSelectReport, OnAddSelectDatabase, OnAddSelectEtalon;
    TNotify OnSaveSelect, OnPrintSelect, OnSetup;

    IBarMenuHost& Host() { return host_; }
    TScrollBarModel& Model() { return model_; }

    TChartMenuState ChartMenuState() const;
    // Command = root index * 256 + sub-item index. Does nothing when its precondition fails,
    // its member is not in VisiblePopupMenu or its event is not assigned.
    void ExecCommand(int command);
    // range 0 the selection, 1 the screen; kind 0 bitmap, 1 metafile, 2 text.
    void CopyToClipboard(int range, int kind);

private:
    bool Precondition(int group) const;

    TScrollBarModel& model_;
    IBarMenuHost& host_;
};

}  // namespace vx::cscb
