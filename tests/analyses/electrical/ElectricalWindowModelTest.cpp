// The electrical window's plain models: the results grid, the chart panels' layout, the
// settings of section "Pwr" and the data file's block 224.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "analyses/electrical/PwrGrid.h"
#include "analyses/electrical/PwrPanelLayout.h"
#include "analyses/electrical/PwrSettings.h"
#include "analyses/electrical/engine/PwrCalc.h"
#include "analyses/electrical/engine/PwrContext.h"
#include "analyses/electrical/engine/PwrResult.h"
#include "platform/IniFile.h"
#include "tests/analyses/electrical/ElectricalFixture.h"

namespace vx {
namespace {

// A petrol analysis with every battery and starter value set, no terminal channels.
TPwrResult Analysis(const std::string& name) {
    TPwrResult r;
    r.Name = name;
    r.Te = 20;
    r.U0 = 12.6;
    r.U0CapLow = 12.4;
    r.U0CapHigh = 12.8;
    r.U0NormLow = 12.4;
    r.U0NormHigh = 12.8;
    r.Soc = 90;
    r.UMin = 9.5;
    r.UDrop = 3;
    r.BatteryRm = 6;
    r.BatteryRmCap = 8;
    r.BatteryRmNorm = 8;
    r.BatteryRmOuter = 10;
    r.Icc = 520;
    r.IccCap = 450;
    r.IccNorm = 450;
    r.IccOuter = 350;
    r.Residual = 95;
    r.RelayTime = 20;
    r.RelayCurrent = 30;
    r.CrankTime = 1.25;
    r.CrankRpm = 250;
    r.StarterRm = 20;
    r.IMax = 300;
    r.ChargeDelay = -1;
    return r;
}

int Row(const TPwrGrid& g, int tableRow) {
    return g.ShownRowOf(tableRow);
}
const TPwrGridCell& Cell(const TPwrGrid& g, int tableRow, int col) {
    return g.Cells[static_cast<std::size_t>(Row(g, tableRow))][static_cast<std::size_t>(col)];
}

// A number of a grid cell ("12,60"), or NaN for an empty cell.
double CellValue(const TPwrGrid& g, int tableRow, int col) {
    std::string t = Cell(g, tableRow, col).Text;
    if (t.empty()) return std::nan("");
    for (char& ch : t)
        if (ch == ',') ch = '.';
    return std::strtod(t.c_str(), nullptr);
}

const std::string kNoStarterPulse = "(!) Не удалось найти ни одного импульса стартера.";
const std::string kProbeTooLow = "(!) Слишком маленькая амплитуда напряжения АКБ";
const std::string kNoChargingStart = "/!\\ Не удалось найти момент начала зарядки.";

// Records that are no whole start of this battery, from the engine to the grid the window
// shows: each gives a sane analysis or stops with its own line. No cell reads NAN or INF;
// in a finished analysis the battery's voltage under the inrush lies below its rest, and
// the drop and the resistances are above 0. Figures that cannot be computed are empty.
TEST(PwrGrid, RecordsWithoutAWholeStartGiveSaneCellsOrTheirLine) {
    using test::kRate;
    struct TCase {
        const char* Name;
        std::function<void(ElectricalScenario&)> Scenario;
        std::function<void(TPwrContext&)> Probe;  // the voltage channel read otherwise
        std::string Line;                         // a line it must give
        bool Valid;
    };
    const auto onAltMinus = [](TPwrContext& c) {  // the probe on the alternator's minus
        ElectricalScenario s;
        for (std::int64_t k = 0; k < c.N; ++k)
            c.U[static_cast<std::size_t>(k)] =
                ElectricalAt(s, static_cast<double>(k) / c.Rate).AltMinus;
    };
    // A probe whose contact settles only after the first second reads the rest that much
    // low: below the inrush's 3.16 V drop the voltage under the inrush still lies below
    // the rest read, above it the inrush seems to lift the battery.
    const auto settling = [](double low) {
        return [low](TPwrContext& c) {
            for (std::int64_t k = 0; k < PwrWindow(c.Rate, 1.0); ++k)
                c.U[static_cast<std::size_t>(k)] -= low;
        };
    };
    // Likewise a contact that falters for the 0.2 s before the cranking reads the
    // background there low: below the 3.16 V drop the battery still shows a resistance
    // above 0, above it one below 0.
    const auto faltering = [](double low) {
        return [low](TPwrContext& c) {
            const double crank = ElectricalTimeline(ElectricalScenario{}).Crank;
            for (std::int64_t k = PwrWindow(c.Rate, crank - 0.2); k < PwrWindow(c.Rate, crank); ++k)
                c.U[static_cast<std::size_t>(k)] -= low;
        };
    };
    const TCase cases[] = {
        {"only a start: the engine does not run", [](ElectricalScenario& s) { s.Starts = false; },
         nullptr, kNoChargingStart, true},
        {"the clamp turned round", [](ElectricalScenario& s) { s.ClampSign = -1; }, nullptr, "",
         true},
        {"the probe on the alternator's minus terminal", nullptr, onAltMinus, kProbeTooLow, false},
        // A strong battery drops 0.16 V under the inrush; a voltage that rises as much is not
        // this battery's (the probe on another supply).
        {"a battery of 0.5 mOhm", [](ElectricalScenario& s) { s.Rb = 0.0005; }, nullptr, "", true},
        {"the first second read 3.0 V low", nullptr, settling(3.0), "", true},
        {"the first second read 3.3 V low", nullptr, settling(3.3), kNoStarterPulse, false},
        {"the 0.2 s before the cranking read 3.0 V low", nullptr, faltering(3.0), "", true},
        {"the 0.2 s before the cranking read 3.3 V low", nullptr, faltering(3.3), kNoStarterPulse,
         false},
        {"a voltage rising under the pulse", [](ElectricalScenario& s) { s.Rb = -0.0005; }, nullptr,
         kNoStarterPulse, false},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        ElectricalScenario s;
        if (k.Scenario) k.Scenario(s);
        test::TPwrFixture f(s, kRate, ElectricalTimeline(s).Period);
        if (k.Probe) k.Probe(f.C());
        TPwrState st;
        if (RunPwrSteps(f.C()) == TPwrStop::Done && !f.C().Failed) {
            BuildPwrResult(f.C(), "a.vx4", st);
            st.Valid = true;
        }
        if (!k.Line.empty()) {
            EXPECT_TRUE(test::HasLine(f.List(), k.Line)) << f.List().Text();
        }
        EXPECT_EQ(st.Valid, k.Valid) << f.List().Text();
        const TPwrGrid g = BuildPwrGrid(st);
        for (const auto& row : g.Cells)
            for (const TPwrGridCell& cell : row) {
                EXPECT_EQ(cell.Text.find("NAN"), std::string::npos) << cell.Text;
                EXPECT_EQ(cell.Text.find("INF"), std::string::npos) << cell.Text;
                EXPECT_EQ(cell.Text.find("nan"), std::string::npos) << cell.Text;
                EXPECT_EQ(cell.Text.find("inf"), std::string::npos) << cell.Text;
            }
        if (!st.Valid) {
            EXPECT_EQ(g.Cols, 1);  // nothing but the captions
            continue;
        }
        EXPECT_LT(CellValue(g, 3, 1), CellValue(g, 1, 1));  // the minimum below the rest
        EXPECT_GT(CellValue(g, 4, 1), 0);                   // the drop
        EXPECT_GT(CellValue(g, 5, 1), 0);                   // the battery's resistance
        EXPECT_GT(CellValue(g, 13, 1), 0);                  // the starter's
        EXPECT_GT(CellValue(g, 14, 1), 70);                 // the greatest current
        if (!s.Starts) {
            for (int row : {23, 24, 25, 26}) EXPECT_EQ(Cell(g, row, 1).Text, "") << row;
        }
    }
}

// The efficacy stream's channels 5 and 6 carry the channels' own sines, read with the
// clamp and the probe (20 s at 100 kHz, a diesel): a record without a start stops at the
// starter with its line; so does the probe on a sine beside a real start.
TEST(PwrGrid, SinesInsteadOfTheBatteryStopAtTheStarter) {
    const struct {
        const char* Name;
        std::vector<std::pair<int, const char*>> Kinds;  // 0-based channel, kind
        int ChI, ChU;
        double Rate, Seconds;
        bool Cycle;  // the efficacy kind's idle, rev-up and run-down
    } cases[] = {
        {"the efficacy stream",
         {{0, "efficacy"}, {1, "phase"}, {4, "sine"}, {5, "sine"}},
         4,
         5,
         100000,
         20,
         true},
        {"the probe on a sine",
         {{0, "current"}, {1, "battery"}, {2, "sine"}},
         0,
         2,
         20000,
         37,
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        SimUnitConfig unit;
        for (const auto& [ch, kind] : k.Kinds)
            unit.Engine.Channels[static_cast<std::size_t>(ch)] = kind;
        if (k.Cycle) unit.Engine.Profile = EngineProfile::Cycle;
        TSimRecord record;
        std::string error;
        ASSERT_TRUE(MakeEngineRecord(unit, k.Rate, k.Seconds, record, error)) << error;
        TOscSnapshot snap;
        snap.Header = record.Source().Header;
        snap.Source = record.Source();
        snap.SignalMode = TSignalMode::Recorder;
        for (const auto& [ch, kind] : k.Kinds) snap.ChannelOn[static_cast<std::size_t>(ch)] = true;
        snap.Sensors[static_cast<std::size_t>(k.ChI)] = {kClampSlope, kClampOffset};
        snap.Sensors[static_cast<std::size_t>(k.ChU)] = {kProbeSlope, kProbeOffset};
        snap.SensorLinear[static_cast<std::size_t>(k.ChI)] = true;
        snap.SensorLinear[static_cast<std::size_t>(k.ChU)] = true;
        snap.DataMax = k.Seconds;
        TPwrRunSettings settings;
        settings.Inputs.ChI = k.ChI;
        settings.Inputs.ChU = k.ChU;
        settings.Inputs.Fuel = 1;
        TProgressSink progress;
        const TPwrRun run = RunPwr(snap, settings, progress);
        EXPECT_TRUE(test::HasLine(run.Lines, kNoStarterPulse)) << run.Lines.Text();
        EXPECT_FALSE(run.Result.State.Valid);
        const TPwrGrid g = BuildPwrGrid(run.Result.State);
        for (const auto& row : g.Cells)
            for (const TPwrGridCell& cell : row) {
                EXPECT_EQ(cell.Text.find("NAN"), std::string::npos) << cell.Text;
                EXPECT_EQ(cell.Text.find("INF"), std::string::npos) << cell.Text;
            }
    }
}

TEST(PwrGrid, BeforeAnyAnalysisOnlyCutCaptions) {
    const TPwrGrid g = BuildPwrGrid(TPwrState{});
    EXPECT_EQ(g.Cols, 1);
    EXPECT_EQ(Cell(g, 1, 0).Text, "Начальное напряжение, В");
    EXPECT_EQ(Cell(g, 6, 0).Text, "Ток холодной прокрутки, A");
    EXPECT_EQ(Cell(g, 0, 0).Colour, TPwrCellColour::Fixed);
    EXPECT_TRUE(g.IsSection(static_cast<std::size_t>(Row(g, 8))));
    // Nothing uses the hideable rows.
    for (int t : {15, 21, 27, 34, 35, 39}) EXPECT_EQ(Row(g, t), -1) << t;
    EXPECT_EQ(Row(g, 22), static_cast<int>(g.Rows.size()) - 5);  // 22..26 stay
}

TEST(PwrGrid, ValidAnalysisFormatsCaptionsAndValues) {
    TPwrState s;
    s.Results = {Analysis("a.vx4")};
    s.Valid = true;
    s.Results[0].Breaks = 1;
    const TPwrGrid g = BuildPwrGrid(s);
    ASSERT_EQ(g.Cols, 2);
    EXPECT_EQ(Cell(g, 1, 0).Text, "Начальное напряжение при 20° (12,40 … 12,80), В");
    EXPECT_EQ(Cell(g, 6, 0).Text, "Ток холодной прокрутки по EN (> 450), A");
    EXPECT_EQ(Cell(g, 9, 0).Text, "Длительность включения втягивающего реле (10 … 50), мс");
    EXPECT_EQ(Cell(g, 20, 0).Text, "Количество разрывов тока стартера (подгорание контактов), шт.");
    EXPECT_EQ(Cell(g, 1, 1).Text, "12,60");
    EXPECT_EQ(Cell(g, 11, 1).Text, "1,250");
    EXPECT_EQ(Cell(g, 20, 1).Text, "1");
    EXPECT_EQ(Cell(g, 20, 1).Colour, TPwrCellColour::OutsideOuter) << "one break is pink";
    // No terminal channels: 15..19 and 21 go, 20 stays for its break.
    for (int t : {15, 16, 17, 18, 19, 21}) EXPECT_EQ(Row(g, t), -1) << t;
    // Petrol: the glow section goes with its header.
    for (int t = 35; t <= 39; ++t) EXPECT_EQ(Row(g, t), -1) << t;
    // The charging delay's empty marker is -1.
    EXPECT_EQ(Cell(g, 23, 1).Text, "");
}

TEST(PwrGrid, EmptyMarkersAndColours) {
    TPwrResult r = Analysis("x");
    const struct {
        int Row;
        double Value;
        TPwrCellColour Colour;
    } cases[] = {
        {1, 12.6, TPwrCellColour::None},
        {1, 12.3, TPwrCellColour::OutsideNormal},
        {1, 10.9, TPwrCellColour::OutsideOuter},
        {1, 14, TPwrCellColour::OutsideNormal},
        {4, 2.5, TPwrCellColour::None},
        {4, 5.5, TPwrCellColour::OutsideNormal},
        {5, 8, TPwrCellColour::None},
        {5, 9, TPwrCellColour::OutsideNormal},
        {5, 10.5, TPwrCellColour::OutsideOuter},
        {6, 300, TPwrCellColour::OutsideOuter},
        {20, 0.5, TPwrCellColour::None},
        {20, 1, TPwrCellColour::OutsideOuter},
        {11, 99, TPwrCellColour::None},  // no range
        {36, 50, TPwrCellColour::OutsideNormal},
    };
    for (const auto& k : cases)
        EXPECT_EQ(PwrValueColour(k.Row, r, k.Value), k.Colour) << k.Row << " " << k.Value;
    // A range with equal ends is not tested.
    r.RAltNorm = 0;
    r.RAltOuter = 0;
    EXPECT_EQ(PwrValueColour(33, r, 5), TPwrCellColour::OutsideOuter)
        << "..0 has ends -inf and 0, which differ";

    TPwrState s;
    s.Valid = true;
    s.Results = {Analysis("x")};
    s.Results[0].ChargeDelay = 0;
    s.Results[0].Breaks = 0;
    const TPwrGrid g = BuildPwrGrid(s);
    EXPECT_EQ(Cell(g, 23, 1).Text, "0") << "a delay of 0 s shows";
    EXPECT_EQ(Row(g, 20), -1) << "no breaks: the row is hidden";
}

TEST(PwrGrid, CopiedColumnsKeepTheirRowsAndTheLatestShowsOnlyWhenValid) {
    TPwrState s;
    s.Valid = true;
    s.Results = {Analysis("first")};
    s.Results[0].DropMinusStarter = 0.3;
    ASSERT_TRUE(PwrGridHeaderClick(s, 1, false));
    ASSERT_EQ(s.Results.size(), 2u);
    ClearPwrAnalysis(s);  // a new analysis begins without terminal channels
    ASSERT_FALSE(s.Valid);
    TPwrGrid g = BuildPwrGrid(s);
    EXPECT_EQ(Cell(g, 15, 2).Text, "0,30") << "the copy keeps row 15";
    EXPECT_EQ(Cell(g, 1, 1).Text, "") << "the latest is not shown while not valid";
    EXPECT_EQ(Cell(g, 1, 2).Text, "12,60");
}

TEST(PwrGrid, CopyKeepsFiveAndCtrlDeleteKeepsTheLatest) {
    TPwrState s;
    s.Valid = true;
    s.Results = {Analysis("a")};
    for (int i = 0; i < 6; ++i) {
        s.Results[0].Name = std::string(1, static_cast<char>('a' + i));
        ASSERT_TRUE(PwrGridHeaderClick(s, 1, false));
    }
    ASSERT_EQ(s.Results.size(), 5u);
    EXPECT_EQ(s.Results[1].Name, "f");
    EXPECT_EQ(s.Results[4].Name, "c") << "the oldest copies dropped off";
    EXPECT_EQ(PwrGridHeaderHint(s, 1), "Скопировать столбец результатов анализа \"f\" правее");
    EXPECT_EQ(PwrGridHeaderHint(s, 3),
              "Удалить столбец результатов анализа \"e\". Удалить все столбцы кроме первого - "
              "щелкните удерживая Ctrl");

    ASSERT_TRUE(PwrGridHeaderClick(s, 3, false));
    ASSERT_EQ(s.Results.size(), 4u);
    EXPECT_EQ(s.Results[2].Name, "d");
    EXPECT_FALSE(PwrGridHeaderClick(s, 5, false)) << "past the last column";
    ASSERT_TRUE(PwrGridHeaderClick(s, 2, true));
    ASSERT_EQ(s.Results.size(), 1u);
    EXPECT_EQ(s.Results[0].Name, "f");

    s.Valid = false;
    EXPECT_FALSE(PwrGridHeaderClick(s, 1, false)) << "only a finished analysis is copied";
    s.Results.push_back(Analysis("copy"));
    ASSERT_TRUE(PwrGridHeaderClick(s, 2, true));
    EXPECT_TRUE(s.Results.empty()) << "with no valid result Ctrl-delete keeps nothing";
}

// ---- The chart panels ----

struct PanelFixture {
    std::array<TPwrPanelRecord, kPwrPanels> panels{};
    int max = -1;
    TPwrPanelLayout layout{panels, max};
    TPwrLayoutMetrics m{.AreaHeight = 409, .SplitterHeight = 3, .CaptionHeight = 18};
    int Sum() {
        int s = 3 * m.SplitterHeight;
        for (int h : layout.Layout(m)) s += h;
        return s;
    }
};

TEST(PwrPanelLayout, FractionsFillTheAreaAndClosedPanelsKeepTheirCaption) {
    PanelFixture f;
    EXPECT_EQ(f.Sum(), f.m.AreaHeight);
    EXPECT_EQ(f.layout.Heights()[0], 100);
    ASSERT_TRUE(f.layout.ToggleClosed(1));
    EXPECT_EQ(f.Sum(), f.m.AreaHeight);
    EXPECT_EQ(f.layout.Heights()[1], 19);
    // The three open share what is left: round(round(381 / 0.75) * 0.25) = 127.
    EXPECT_EQ(f.layout.Heights()[0], 127);
    const auto tops = f.layout.Tops(f.m);
    EXPECT_EQ(tops[1], 130);
    EXPECT_EQ(tops[2], 152);
}

TEST(PwrPanelLayout, TheLastOpenPanelStaysAndMaximizingRestores) {
    PanelFixture f;
    ASSERT_TRUE(f.layout.ToggleClosed(0));
    ASSERT_TRUE(f.layout.ToggleClosed(1));
    ASSERT_TRUE(f.layout.ToggleClosed(3));
    EXPECT_FALSE(f.layout.ToggleClosed(2)) << "closing the last open panel does nothing";
    EXPECT_FALSE(f.panels[2].Closed);
    ASSERT_TRUE(f.layout.ToggleClosed(3));  // 2 and 3 open

    f.layout.ToggleMaximized(3);
    EXPECT_EQ(f.max, 3);
    EXPECT_TRUE(f.panels[2].Closed);
    EXPECT_TRUE(f.panels[3].Maximized);
    EXPECT_EQ(f.Sum(), f.m.AreaHeight);
    f.layout.ToggleMaximized(3);
    EXPECT_EQ(f.max, -1);
    EXPECT_TRUE(f.panels[0].Closed);
    EXPECT_FALSE(f.panels[2].Closed) << "restored from MaxClosed";
    EXPECT_FALSE(f.panels[3].Maximized);

    f.layout.ToggleMaximized(2);
    ASSERT_TRUE(f.layout.ToggleClosed(0)) << "closing ends a maximizing first";
    EXPECT_EQ(f.max, -1);
    EXPECT_FALSE(f.panels[0].Closed);
}

TEST(PwrPanelLayout, LeastHeightKeepsEachOpenChartReadable) {
    PanelFixture f;
    const std::array<int, kPwrPanels> open{156, 138, 156, 156};  // caption, chart, bar
    const auto readable = [&](int area) {
        f.m.AreaHeight = area;
        const auto heights = f.layout.Layout(f.m);
        for (int i = 0; i < kPwrPanels; ++i)
            if (!f.panels[static_cast<std::size_t>(i)].Closed &&
                heights[static_cast<std::size_t>(i)] < open[static_cast<std::size_t>(i)])
                return false;
        return true;
    };
    // Equal fractions: each open panel a quarter of the whole, which the tallest sets.
    const int all = f.layout.LeastHeight(f.m, open);
    EXPECT_EQ(all, 9 + 4 * 156);
    EXPECT_TRUE(readable(all));
    EXPECT_FALSE(readable(all - 4));
    // Two closed: their captions, and the open ones still a quarter each of the whole.
    ASSERT_TRUE(f.layout.ToggleClosed(1));
    ASSERT_TRUE(f.layout.ToggleClosed(3));
    const int two = f.layout.LeastHeight(f.m, open);
    EXPECT_EQ(two, 9 + 2 * 19 + 2 * 156);
    EXPECT_TRUE(readable(two));
    // Maximized: the others closed meanwhile, the one open gets all that is left.
    f.layout.ToggleMaximized(0);
    const int max = f.layout.LeastHeight(f.m, open);
    EXPECT_EQ(max, 9 + 3 * 19 + 156);
    EXPECT_TRUE(readable(max));
}

TEST(PwrPanelLayout, DragsMoveTheBorderCloseTooSmallNeighboursAndAlignResets) {
    PanelFixture f;
    f.Sum();
    ASSERT_TRUE(f.layout.DragSplitter(0, 40, f.m));
    EXPECT_EQ(f.layout.Heights()[0], 140);
    EXPECT_EQ(f.layout.Heights()[1], 60);
    EXPECT_NEAR(f.panels[0].Height, 0.35, 1e-9);
    EXPECT_EQ(f.Sum(), f.m.AreaHeight);
    ASSERT_TRUE(f.layout.DragSplitter(1, 85, f.m));
    EXPECT_TRUE(f.panels[2].Closed) << "smaller than its caption: closed instead";
    EXPECT_EQ(f.Sum(), f.m.AreaHeight);
    ASSERT_TRUE(f.layout.ToggleClosed(1));
    EXPECT_FALSE(f.layout.DragSplitter(1, 10, f.m)) << "both neighbours closed";
    f.layout.Align();
    ASSERT_TRUE(f.layout.ToggleClosed(1));
    ASSERT_TRUE(f.layout.ToggleClosed(2));
    f.Sum();
    EXPECT_EQ(f.layout.Heights()[0], 100);
}

TEST(PwrPanelLayout, TheResultGroupLeavesTheChartsEightCaptions) {
    const struct {
        int Window, Toolbar, Control, Caption, Limit;
    } cases[] = {{800, 26, 52, 18, 800 - 26 - 144 - 52 - 1},
                 {800, 26, 100, 18, 800 - 26 - 144 - 100 - 1},
                 {300, 26, 52, 18, 116}};  // never below the group's least height
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Window);
        EXPECT_EQ(PwrResultHeightLimit(c.Window, c.Toolbar, c.Control, c.Caption, 116), c.Limit);
    }
}

TEST(PwrPanelLayout, ReentryOnlyStartsTheTimer) {
    TReentryGuard guard;
    ASSERT_TRUE(guard.Enter());
    EXPECT_FALSE(guard.Enter()) << "a resize from inside the layout";
    guard.Leave();
    EXPECT_TRUE(guard.Enter());
}

// ---- Settings and block 224 ----

TEST(PwrSettings, RoundTripAndMissingOrBadKeys) {
    TPwrSettings s;
    s.AxisLabel = true;
    s.Panels[2].Height = 0.4;
    s.Panels[1].Closed = true;
    s.SerPanelMax = 2;
    s.Scroll[3].VisibleViewfinder = true;
    s.PnResultHeight = 200;
    s.Inputs.Vh = 2400;
    s.Inputs.ChGp = 8;
    IniFile ini("");
    WritePwrSettings(ini, s);
    EXPECT_EQ(ini.ReadString("Pwr", "SerPanel2.Height", ""), "0,4");
    EXPECT_FALSE(ini.ValueExists("Pwr", "cscbCscb1.VisibleViewfinder")) << "the map has no bar";
    TPwrSettings back;
    ReadPwrSettings(ini, back);
    EXPECT_EQ(back, s);

    IniFile bad("");
    bad.WriteInteger("Pwr", "seVh", 9000);
    bad.WriteInteger("Pwr", "cbChA", 8);
    bad.WriteInteger("Pwr", "SerPanelMax", 7);
    bad.WriteString("Pwr", "seTe", "x");
    TPwrSettings kept = s;
    ReadPwrSettings(bad, kept);
    EXPECT_EQ(kept.Inputs.Vh, 1600) << "out of range: the designed value";
    EXPECT_EQ(kept.Inputs.ChA, 0);
    EXPECT_EQ(kept.SerPanelMax, -1);
    EXPECT_EQ(kept.Inputs.Te, 20) << "unreadable: the default";
    EXPECT_EQ(kept.Inputs.ChGp, 8) << "a missing key keeps the state";
    EXPECT_TRUE(kept.AxisLabel);
}

TEST(PwrSettings, Block224BytesAndDamagedFields) {
    TPwrSettings s;
    s.ResultPanel = true;
    s.AxisLabel = true;
    s.Inputs = {.Engine = 1,
                .Cylinders = 6,
                .Vh = 2000,
                .Standard = 2,
                .CrankingAmps = 600,
                .Te = -5,
                .ChA = 4,
                .ChV = 5,
                .ChSm = 0,
                .ChSp = 3,
                .ChGm = 0,
                .ChGp = 8};
    s.ControlView = true;
    const std::vector<std::uint8_t> b = EncodePwrBlock(s);
    const std::vector<std::uint8_t> golden = {1,    0,    1, 0xD0, 0x07, 0,    0, 0xFB, 0xFF,
                                              0xFF, 0xFF, 6, 1,    0x58, 0x02, 0, 0,    2,
                                              4,    5,    0, 3,    0,    8,    1};
    ASSERT_EQ(b.size(), kPwrBlockSize);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 25), golden);
    for (std::size_t i = 25; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;

    TPwrSettings back;
    ASSERT_TRUE(ApplyPwrBlock(std::span(b).first(kPwrBlockHandOver), back));
    EXPECT_EQ(back.Inputs, s.Inputs);
    EXPECT_TRUE(back.AxisLabel);
    EXPECT_FALSE(back.ControlView) << "byte 24 is not applied";

    std::vector<std::uint8_t> damaged = b;
    damaged[3] = 0xFF;  // Vh far out of range
    damaged[6] = 0x7F;
    damaged[11] = 200;  // cylinders
    damaged[12] = 7;    // fuel
    damaged[18] = 12;   // current channel
    damaged[23] = 255;
    TPwrSettings d;
    ASSERT_TRUE(ApplyPwrBlock(damaged, d));
    EXPECT_EQ(d.Inputs.Vh, 6000);
    EXPECT_EQ(d.Inputs.Cylinders, 12);
    EXPECT_EQ(d.Inputs.Engine, 1);
    EXPECT_EQ(d.Inputs.ChA, 7);
    EXPECT_EQ(d.Inputs.ChGp, 8);
    EXPECT_FALSE(ApplyPwrBlock(std::span(b).first(24), d)) << "too short";
}

TEST(PwrSettings, ControlsGiveTheAnalysisChannelNumbers) {
    TPwrControls c;
    c.ChA = 4;
    c.ChSm = 0;
    c.ChSp = 3;
    c.CrankingAmps = 700;
    TPwrInputs in;
    PwrInputsFromControls(c, in);
    EXPECT_EQ(in.ChI, 4);
    EXPECT_EQ(in.ChStarterMinus, -1) << "\"Нет\"";
    EXPECT_EQ(in.ChStarterPlus, 2);
    EXPECT_EQ(in.RatedCurrent, 700);
}

}  // namespace
}  // namespace vx
