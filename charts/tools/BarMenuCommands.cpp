/*
 * Turns a command number into an action on the host or into an event. ExecCommand splits the
 * number into root item and sub-item, asks Precondition about the bar's state, maps the pair
 * through PopupMenuMember to test it against VisiblePopupMenu, and only then acts. ChartMenuState
 * works out much the same conditions for display, so its index groups and those in Precondition
 * have to be changed together.
 */
#include "charts/tools/BarMenuCommands.h"

namespace vx::cscb {

namespace {

// Root item -> its member (-1: a user item); the parents 9..13 list their sub-items next.
constexpr std::array<int, kChartMenuRootCount> kRootMember = {
    pmHollowCross,  pmViewfinder,   -1,           pmSeparator1,
    pmSelectAll,    pmSelectScreen, pmDeselect,   -1,
    pmSeparator2,   pmCopySelect,   pmCopyScreen, pmExportSelect,
    pmExportScreen, pmAddSelect,    -1,           pmSeparator3,
    pmSaveSelect,   pmPrintSelect,  -1,           pmSetup,
};

}  // namespace

int PopupMenuMember(int root, int sub) {
    if (root < 0 || root >= kChartMenuRootCount) return -1;
    const int member = kRootMember[static_cast<std::size_t>(root)];
    if (sub < 0) return member;
    if (root < 9 || root > 13 || sub > 2) return -1;
    // The three sub-items follow their parent in TPopupMenuItem: root 9 (pmCopySelect, 7) with sub
    // 1 gives 7 + 1 + 1 = 9, pmCopySelectAsEmf. Reordering the enum breaks this sum.
    return member + 1 + sub;
}

TChartMenuState TBarMenuCommands::ChartMenuState() const {
    TChartMenuState s;
    s.HollowCross = host_.HollowCross();
    s.Viewfinder = host_.Viewfinder();
    s.Enabled.fill(true);
    const bool selected = host_.HasSelection();
    const bool select = host_.HasSelectionTool() && host_.SelectionToolEnabled() && model_.DataMode;
    s.Enabled[4] = s.Enabled[5] = select;
    for (int i : {6, 9, 11, 13, 16, 17}) s.Enabled[static_cast<std::size_t>(i)] = selected;
    s.Enabled[10] = s.Enabled[12] = model_.DataMode;
    return s;
}

bool TBarMenuCommands::Precondition(int group) const {
    switch (group) {
        case 4:
        case 5:
            return host_.HasChart() && host_.HasSelectionTool() && host_.SelectionToolEnabled() &&
                   model_.DataMode;
        case 6:
        case 9:
        case 11:
        case 13:
        case 16:
        case 17:
            return host_.HasChart() && host_.HasSelection();
        case 10:
        case 12:
            return host_.HasChart() && model_.DataMode;
        // Unknown groups pass too; PopupMenuMember turns them down with -1.
        default:
            return true;
    }
}

void TBarMenuCommands::ExecCommand(int command) {
    const int g = command / 256, k = command % 256;
    if (command < 0 || !Precondition(g)) return;
    // 2305 splits into g = 9 and k = 1. For a parent only the sub-item's own bit counts, and k
    // above 2 yields -1 and stops at the next test.
    const int member = PopupMenuMember(g, g >= 9 && g <= 13 ? k : -1);
    if (member < 0 || !VisiblePopupMenu.Has(static_cast<TPopupMenuItem>(member))) return;
    if (g < 9 || g > 13) {
        // The other roots have no sub-items and k was left out of their lookup; without this test
        // 1 * 256 + 5 would toggle the viewfinder.
        if (k != 0) return;
    }
    const auto fire = [this](const TNotify& event) {
        if (event) event(Sender);
    };
    // Only meaningful for groups 9 to 12, where the lookup has let through just 0..2, the values
    // of TExportType.
    const auto kind = static_cast<TExportType>(k);
    switch (g) {
        case 0:
            host_.SetHollowCross(!host_.HollowCross());
            break;
        case 1:
            host_.SetViewfinder(!host_.Viewfinder());
            break;
        case 4:
            host_.SelectRange(model_.DataMin, model_.DataMax);
            break;
        case 5:
            if (IScrollBarChart* c = model_.Chart())
                host_.SelectRange(c->AxisMinimum(), c->AxisMaximum());
            break;
        case 6:
            host_.Deselect();
            break;
        case 9:
            host_.CopySelection(kind);
            break;
        case 10:
            if (IScrollBarChart* c = model_.Chart())
                host_.CopyScreen(kind, c->AxisMinimum(), c->AxisMaximum());
            break;
        case 11:
        case 12:
            if (OnExport) OnExport(Sender, g == 11 ? erSelect : erScreen, kind);
            break;
        case 13:
            fire(k == 0 ? OnAddSelectReport : k == 1 ? OnAddSelectDatabase : OnAddSelectEtalon);
            break;
        case 16:
            fire(OnSaveSelect);
            break;
        case 17:
            fire(OnPrintSelect);
            break;
        case 19:
            fire(OnSetup);
            break;
        default:
            break;
    }
}

void TBarMenuCommands::CopyToClipboard(int range, int kind) {
    if (range < 0 || range > 1 || kind < 0 || kind > 2) return;
    // Goes through ExecCommand so that visibility and preconditions apply here too: range 1 with
    // kind 2 becomes 2562.
    ExecCommand((range == 0 ? 9 : 10) * 256 + kind);
}

}  // namespace vx::cscb
