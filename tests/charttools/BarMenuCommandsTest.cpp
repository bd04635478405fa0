// The chart popup commands without a menu: enabling by data mode and selection, the command
// numbers reaching their actions, and the gates (preconditions, VisiblePopupMenu, events).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarFakeChart.h"
#include "charts/tools/BarMenuCommands.h"

namespace vx::cscb {
namespace {

using bartest::TFakeBarChart;

// Host whose answers are plain flags and whose actions go to a log as text. The two switches also
// keep their new value, so running the same command twice flips them back.
class TFakeHost final : public IBarMenuHost {
public:
    bool chart = true, tool = true, toolEnabled = true, selected = true;
    bool hollow = false, finder = false;
    std::vector<std::string> log;

    bool HasChart() const override { return chart; }
    bool HasSelectionTool() const override { return tool; }
    // Both this answer and the next depend on the tool: with tool false they are false whatever
    // the other flags say.
    bool SelectionToolEnabled() const override { return tool && toolEnabled; }
    bool HasSelection() const override { return tool && selected; }
    void SelectRange(double a, double b) override {
        // Cut to whole numbers for a short log text, so ranges in these tests must be whole too.
        log.push_back("select " + std::to_string(int(a)) + ".." + std::to_string(int(b)));
    }
    void Deselect() override { log.push_back("deselect"); }
    void CopySelection(TExportType k) override { log.push_back("copysel " + std::to_string(k)); }
    void CopyScreen(TExportType k, double a, double b) override {
        log.push_back("copyscr " + std::to_string(k) + " " + std::to_string(int(a)) + ".." +
                      std::to_string(int(b)));
    }
    bool HollowCross() const override { return hollow; }
    void SetHollowCross(bool v) override {
        hollow = v;
        log.push_back(v ? "cross on" : "cross off");
    }
    bool Viewfinder() const override { return finder; }
    void SetViewfinder(bool v) override {
        finder = v;
        log.push_back(v ? "finder on" : "finder off");
    }
};

struct TCommands : ::testing::Test {
    TScrollBarModel model;
    TFakeBarChart chart;
    TFakeHost host;
    // Built from model and host, so it is declared after them.
    TBarMenuCommands commands{model, host};

    void SetUp() override {
        model.AttachChart(&chart);
        model.SetDataRange(false, 0, 100, 1, 100);
        // Narrower than the data range 0..100, so the log tells a command that works on all data
        // from one that works on the view.
        model.SetView(20, 40);
        const auto note = [this](const char* what) {
            return [this, what](TChartScrollControlBar*) { host.log.push_back(what); };
        };
        commands.OnAddSelectReport = note("report");
        commands.OnAddSelectDatabase = note("database");
        commands.OnAddSelectEtalon = note("etalon");
        commands.OnSaveSelect = note("save");
        commands.OnPrintSelect = note("print");
        commands.OnSetup = note("setup");
        commands.OnExport = [this](TChartScrollControlBar*, TExportRange r, TExportType t) {
            host.log.push_back("export " + std::to_string(r) + " " + std::to_string(t));
        };
    }
    // Clears the log, runs the command and gives its last entry, or an empty text when nothing
    // ran.
    std::string Run(int command) {
        host.log.clear();
        commands.ExecCommand(command);
        return host.log.empty() ? "" : host.log.back();
    }
};

TEST_F(TCommands, EachCommandNumberReachesItsAction) {
    // A command number is the root item times 256 plus the sub-item: 2306 = 9 * 256 + 2 copies the
    // selection as kind 2, and 4864 = 19 * 256 is the setup item, which has no sub-items, so 4865
    // runs nothing.
    const std::pair<int, const char*> cases[] = {
        {0, "cross on"},
        {256, "finder on"},
        {1024, "select 0..100"},
        {1280, "select 20..40"},
        {1536, "deselect"},
        {2304, "copysel 0"},
        {2305, "copysel 1"},
        {2306, "copysel 2"},
        {2560, "copyscr 0 20..40"},
        {2562, "copyscr 2 20..40"},
        {2816, "export 0 0"},
        {2818, "export 0 2"},
        {3072, "export 1 0"},
        {3074, "export 1 2"},
        {3328, "report"},
        {3329, "database"},
        {3330, "etalon"},
        {4096, "save"},
        {4352, "print"},
        {4864, "setup"},
        // Parents, separators, user items and sub-items that do not exist run nothing.
        {512, ""},
        {768, ""},
        {2307, ""},
        {3331, ""},
        {4865, ""},
        {-1, ""},
    };
    for (const auto& [command, expected] : cases) EXPECT_EQ(Run(command), expected) << command;
    // The first row left the cross on, so the same command now turns it off.
    EXPECT_EQ(Run(0), "cross off");  // a toggle
}

TEST_F(TCommands, PreconditionsFailQuietly) {
    struct TCase {
        const char* what;
        bool dataMode, chart, tool, toolEnabled, selected;
        std::vector<int> silent, working;
    };
    // Each case lists commands that must stay silent and others that must still run, so a gate
    // that is too wide fails as well. In the live view whatever needs the data or view range is
    // off, but deselecting and copying the selection work. A disabled tool stops selecting, not
    // deselecting. Without a chart the cross and setup still run.
    const TCase cases[] = {
        {"live view", false, true, true, true, true, {1024, 1280, 2560, 3072}, {1536, 2304}},
        {"no selection",
         true,
         true,
         true,
         true,
         false,
         {1536, 2304, 2816, 3328, 4096, 4352},
         {1024, 2560, 3074, 4864}},
        {"tool disabled", true, true, true, false, true, {1024, 1280}, {1536}},
        {"no chart", true, false, true, true, true, {1024, 1536, 2306, 2560, 4096}, {0, 4864}},
    };
    for (const TCase& c : cases) {
        if (!c.dataMode) model.SetLiveLength(true, 1, 50);
        host.chart = c.chart;
        host.tool = true;
        host.toolEnabled = c.toolEnabled;
        host.selected = c.selected;
        for (int command : c.silent) EXPECT_EQ(Run(command), "") << c.what << " " << command;
        for (int command : c.working) EXPECT_NE(Run(command), "") << c.what << " " << command;
        model.SetDataRange(false, 0, 100, 1, 100);
    }
}

TEST_F(TCommands, VisiblePopupMenuGatesEveryWay) {
    commands.VisiblePopupMenu.Exclude(pmCopySelectAsTxt);
    commands.VisiblePopupMenu.Exclude(pmSetup);
    EXPECT_EQ(Run(2306), "");
    // The same copy as command 2306, called directly: the gate must hold on this way too.
    commands.CopyToClipboard(0, 2);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(Run(4864), "");
    EXPECT_EQ(Run(2305), "copysel 1");  // its neighbours stay
    // The parent's member does not gate its sub-items.
    commands.VisiblePopupMenu.Exclude(pmCopySelect);
    EXPECT_EQ(Run(2304), "copysel 0");
}

TEST_F(TCommands, CopyToClipboardRangeAndKind) {
    // Range 0 is the selection and 1 the screen, here the view 20..40; kinds run from 0 to 2.
    // Values outside do nothing.
    const std::tuple<int, int, const char*> cases[] = {
        {0, 0, "copysel 0"}, {0, 2, "copysel 2"}, {1, 1, "copyscr 1 20..40"},
        {2, 0, ""},          {0, 3, ""},          {-1, 0, ""},
    };
    for (const auto& [range, kind, expected] : cases) {
        host.log.clear();
        commands.CopyToClipboard(range, kind);
        EXPECT_EQ(host.log.empty() ? "" : host.log.back(), std::string(expected))
            << range << "," << kind;
    }
}

TEST_F(TCommands, UnassignedEventsDoNothing) {
    // SetUp filled these handlers; once emptied, their commands must run nothing instead of
    // calling them.
    commands.OnExport = {};
    commands.OnSetup = {};
    EXPECT_EQ(Run(2816), "");
    EXPECT_EQ(Run(4864), "");
}

TEST_F(TCommands, EnablingFollowsDataModeAndSelection) {
    struct TCase {
        const char* what;
        bool dataMode, tool, selected;
        std::vector<int> disabled;
    };
    // Without a tool, items 4 and 5 go off too, since selecting needs one, while 10 and 12 stay
    // enabled as long as the bar is in data mode.
    const TCase cases[] = {
        {"data, selected", true, true, true, {}},
        {"live view", false, true, true, {4, 5, 10, 12}},
        {"no selection", true, true, false, {6, 9, 11, 13, 16, 17}},
        {"no tool", true, false, false, {4, 5, 6, 9, 11, 13, 16, 17}},
    };
    for (const TCase& c : cases) {
        if (!c.dataMode) model.SetLiveLength(true, 1, 50);
        host.tool = c.tool;
        host.selected = c.selected;
        const TChartMenuState s = commands.ChartMenuState();
        // Goes through every root item, so one that is disabled without being listed fails too.
        for (int i = 0; i < kChartMenuRootCount; ++i) {
            const bool off = std::find(c.disabled.begin(), c.disabled.end(), i) != c.disabled.end();
            EXPECT_EQ(s.Enabled[static_cast<std::size_t>(i)], !off) << c.what << " item " << i;
        }
        model.SetDataRange(false, 0, 100, 1, 100);
    }
}

TEST(PopupMenuMemberTest, RootsAndSubItems) {
    EXPECT_EQ(PopupMenuMember(0), pmHollowCross);
    // -1 stands for no member in the set: item 2 has none, item 4 has no sub-items, and 20 lies
    // past the setup item.
    EXPECT_EQ(PopupMenuMember(2), -1);
    EXPECT_EQ(PopupMenuMember(19), pmSetup);
    EXPECT_EQ(PopupMenuMember(9, 2), pmCopySelectAsTxt);
    EXPECT_EQ(PopupMenuMember(12, 0), pmExportScreenAsBmp);
    EXPECT_EQ(PopupMenuMember(13, 2), pmAddSelectEtalon);
    EXPECT_EQ(PopupMenuMember(4, 0), -1);
    EXPECT_EQ(PopupMenuMember(20), -1);
}

}  // namespace
}  // namespace vx::cscb
