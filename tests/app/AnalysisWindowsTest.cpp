// The table of analysis windows in main/: a stand-in analysis window registered with one
// entry opens from the Analyze menu, docks into its panel, gets the keys of its panel, is
// saved in a workspace and restored from it, and its data-file block goes through the
// file codec and comes back into the window, also into one created only later.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/BackgroundWork.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/WindowUnit.h"
#include "main/AnalysisWiring.h"
#include "main/Program.h"
#include "oscilloscope/datafile/DataFile.h"
#include "platform/IniFile.h"
#include "tests/datafile/Golden.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

class TStandInWindow;

// The unit: the window's settings are the text of its edit in section "Pwr".
class TStandInUnit final : public TWindowUnit {
public:
    explicit TStandInUnit(const TMainConfig& config)
        : TWindowUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}) {}
    TStandInWindow* Window = nullptr;
    TWindowPending* Pending = nullptr;
    bool RestoreOpt = true;
    // The window's apply routine of a data file's block.
    void ApplyFile() { ApplyFileOptions(); }

protected:
    bool HasWindow() const override { return Window != nullptr; }
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
    void ApplyFileOptions() override;
};

class TStandInWindow final : public QWidget {
public:
    explicit TStandInWindow(TStandInUnit& unit) : unit_(unit) {
        setObjectName("fmStandIn");
        auto* layout = new QVBoxLayout(this);
        edValue = new QLineEdit(this);
        layout->addWidget(edValue);
        unit_.Window = this;
    }
    ~TStandInWindow() override { unit_.Window = nullptr; }
    QLineEdit* edValue = nullptr;
    std::vector<int> Keys;

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        unit_.Shown();
    }

private:
    TStandInUnit& unit_;
};

void TStandInUnit::ReadSettings(const IniFile& ini) {
    Window->edValue->setText(QString::fromStdString(ini.ReadString("Pwr", "Value", "")));
}
void TStandInUnit::WriteSettings(IniFile& ini) {
    ini.WriteString("Pwr", "Value", Window->edValue->text().toStdString());
}
void TStandInUnit::ApplyFileOptions() {
    if (!FileOptionsPending || Window == nullptr || Pending == nullptr) return;
    FileOptionsPending = false;
    const std::vector<std::uint8_t>& r = Pending->Record;
    const std::size_t n = r.empty() ? 0 : std::min<std::size_t>(r[0], r.size() - 1);
    Window->edValue->setText(
        QString::fromUtf8(reinterpret_cast<const char*>(r.data() + 1), static_cast<int>(n)));
}

class AnalysisWindows : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string folder = dir.path() + "/";
    TProgram program{folder};
    TManualTimers timers;
    TStandInUnit unit{program.Config};
    TAnalysisWindows table{TAnalysisWindows::ProgramEntries(program)};
    std::unique_ptr<TfmMain> form;
    std::string chosenFile;
    int created = 0;

    void SetUp() override {
        unit.Pending = &table.Pending(TWindowSlot::Electrical);
        // The stand-in takes the electrical window's place: one entry.
        TAnalysisEntry e;
        e.Panel = dpPwr;
        e.Unit = [this] { return &unit; };
        e.Create = [this] {
            ++created;
            return new TStandInWindow(unit);
        };
        e.KeyDown = [](QWidget& w, int& key, TShiftState) {
            static_cast<TStandInWindow&>(w).Keys.push_back(key);
            key = 0;
            return true;
        };
        e.FileSlot = TWindowSlot::Electrical;
        e.RestoreOpt = [this] { return unit.RestoreOpt; };
        e.HasResults = [](QWidget&) { return true; };
        e.Record = [](QWidget& w) {
            const std::string text = static_cast<TStandInWindow&>(w).edValue->text().toStdString();
            TWindowBlock b;
            b.Record.assign(89, 0);
            b.Record[0] = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 24));
            std::copy_n(text.begin(), b.Record[0], b.Record.begin() + 1);
            return b;
        };
        e.ApplyFile = [this](QWidget&) { unit.ApplyFile(); };
        table.Set(std::move(e));

        TMainFormHooks h;
        h.LoadSettings = [this] { program.Start(); };
        h.SaveSettings = [this] { program.Stop(); };
        h.ChooseSettingsFile = [this](TSettingsDialog, const std::string&) { return chosenFile; };
        h.ControlHeld = [] { return false; };
        table.ConnectHooks(h);
        form = std::make_unique<TfmMain>(program.Config, program.Main, program.Units, std::move(h),
                                         std::vector<std::string>{}, timers);
        table.SetForm(form.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override {
        form->close();
        form.reset();
        WaitForBackgroundWork();
    }

    TStandInWindow* Window() { return static_cast<TStandInWindow*>(table.Window(dpPwr)); }

    // The stand-in's block through the data file's codec: written into a copy of a golden
    // recorder file and read back.
    TWindowBlocks ThroughTheCodec() {
        const std::vector<std::uint8_t> golden = test::LoadGolden("recorder.golden");
        TMemorySource src(golden);
        TDataFileContent c;
        EXPECT_TRUE(ReadDataFileContent(src, c));
        c.Windows = GatherWindowBlocks(table.WriterTable(), c.Header);
        TVectorSink sink;
        EXPECT_TRUE(WriteDataFileContent(c, src, sink));
        TMemorySource written(sink.Bytes());
        TDataFileContent back;
        EXPECT_TRUE(ReadDataFileContent(written, back));
        return back.Windows;
    }
};

// The slot of the electrical window in the tables.
constexpr auto kSlot = static_cast<std::size_t>(TWindowSlot::Electrical);

TEST_F(AnalysisWindows, OpensFromTheAnalyzeMenuDocksOnceAndTakesItsPanelsKeys) {
    EXPECT_EQ(table.Window(dpPwr), nullptr);
    form->Item("miAnalyzeElectrical")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(form->Docks().Window(dpPwr), Window());
    EXPECT_TRUE(form->Docks().PanelVisible(dpPwr));
    EXPECT_TRUE(form->Item("miAnalyzeElectrical")->Checked());
    EXPECT_TRUE(unit.SettingsLoaded());  // its first show loaded the settings
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-StandInAnalysis.png"));

    // Hidden and shown again: the same window.
    QWidget* first = Window();
    form->Item("miAnalyzeElectrical")->Click();
    EXPECT_FALSE(form->Docks().PanelVisible(dpPwr));
    form->Item("miAnalyzeElectrical")->Click();
    EXPECT_EQ(Window(), first);
    EXPECT_EQ(created, 1);

    // Keys of its panel reach its handler; the oscilloscope's panel does not.
    form->Docks().SetActivePanel(dpPwr);
    Window()->edValue->setFocus();
    QTest::keyClick(Window()->edValue, Qt::Key_F9);
    EXPECT_EQ(Window()->Keys, std::vector<int>{0x78});  // VK_F9
    // Every other analysis panel has its built window's entry; none is made before it is opened.
    for (TDockPanel panel : {dpSec, dpCyf, dpCmp, dpCpx, dpSpa}) {
        ASSERT_NE(table.Entry(panel), nullptr) << panel;
        EXPECT_TRUE(table.Entry(panel)->Create) << panel;
    }
    EXPECT_EQ(table.Window(dpCyf), nullptr);
}

TEST_F(AnalysisWindows, SavedInAWorkspaceAndRestored) {
    form->Item("miAnalyzeElectrical")->Click();
    ASSERT_NE(Window(), nullptr);
    Window()->edValue->setText("сохранено");
    chosenFile = dir / "ws.ini";
    form->Item("miToolsSaveSettings")->Click();
    {
        IniFile saved(chosenFile);
        EXPECT_EQ(saved.ReadString("Pwr", "Value", ""), "сохранено");
        EXPECT_FALSE(saved.ReadString("Window", "7", "").empty());
    }
    Window()->edValue->setText("изменено");
    const TWorkspaceChoice choice{1u << dpPwr, dpPwr};
    form->OpenWorkSpace(chosenFile, &choice);
    EXPECT_EQ(Window()->edValue->text(), "сохранено");
    EXPECT_EQ(unit.PendingWorkspace, nullptr);
    EXPECT_EQ(created, 1);
}

TEST_F(AnalysisWindows, DataFileBlockIsWrittenAndReadBackIntoTheWindow) {
    // No window: no block.
    EXPECT_FALSE(ThroughTheCodec()[kSlot].has_value());

    form->Item("miAnalyzeElectrical")->Click();
    ASSERT_NE(Window(), nullptr);
    Window()->edValue->setText("U=14.2");
    const TWindowBlocks blocks = ThroughTheCodec();
    ASSERT_TRUE(blocks[kSlot].has_value());
    Window()->edValue->setText("другое");

    // RestoreOpt off: the block is skipped.
    unit.RestoreOpt = false;
    HandOverWindowBlocks(blocks, table.ReaderTable());
    EXPECT_FALSE(table.Pending(TWindowSlot::Electrical).Flag);
    EXPECT_EQ(Window()->edValue->text(), "другое");

    unit.RestoreOpt = true;
    HandOverWindowBlocks(blocks, table.ReaderTable());
    EXPECT_EQ(table.Pending(TWindowSlot::Electrical).Record.size(), 25u);
    EXPECT_EQ(Window()->edValue->text(), "U=14.2");
    EXPECT_FALSE(unit.FileOptionsPending);  // applied
}

TEST_F(AnalysisWindows, ABlockReadBeforeTheWindowExistsIsAppliedWhenItIsCreated) {
    TWindowBlocks blocks;
    TWindowBlock b;
    b.Record.assign(89, 0);
    const std::string text = "раньше";
    b.Record[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), b.Record.begin() + 1);
    blocks[kSlot] = b;
    ASSERT_EQ(table.Window(dpPwr), nullptr);

    HandOverWindowBlocks(blocks, table.ReaderTable());
    EXPECT_TRUE(unit.FileOptionsPending);
    // A new signal drops it, window or not.
    unit.Notify(ncode::SignalChanged);
    EXPECT_FALSE(unit.FileOptionsPending);
    HandOverWindowBlocks(blocks, table.ReaderTable());
    ASSERT_TRUE(unit.FileOptionsPending);

    // The window's first show loads its settings and then applies the block.
    form->Item("miAnalyzeElectrical")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->edValue->text(), QString::fromStdString(text));
    EXPECT_FALSE(unit.FileOptionsPending);
}

}  // namespace
}  // namespace vx
