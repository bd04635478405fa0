// The cylinder-comparison window offscreen over a simulated record that the fake
// oscilloscope shows whole, with the boxes, questions and oscilloscope calls recorded: the
// fixture of the window's tests.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/CmpSettings.h"
#include "analyses/cylinder/compare/CmpUnit.h"
#include "analyses/cylinder/compare/CmpWindow.h"
#include "app/BackgroundWork.h"
#include "app/CarPrm.h"
#include "charts/framework/GridBoxToolEx.h"
#include "platform/IniFile.h"
#include "sim/CompareRecord.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/common/WindowTest.h"
#include "toolkit/Menus.h"

namespace vx::cmptest {

constexpr double kRate = 10000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
}

// A recorder record of channel 0 with the sync bytes, as the oscilloscope shows it whole.
struct TRecord {
    TSimRecord Record;
    TOscSnapshot Snap;
};

inline std::unique_ptr<TRecord> Pack(const CmpSimRecord& r, double codesPer, double rate = kRate) {
    auto p = std::make_unique<TRecord>();
    TAdcPrm h = CmpRecordHeader(0, rate);
    std::string error;
    if (!PackCmpRecord(r.Signal, r.Sync, 0, codesPer, h, p->Record, error)) {
        ADD_FAILURE() << error;
        return p;
    }
    TOscSnapshot& s = p->Snap;
    s.Header = h;
    s.Source = p->Record.Source();
    s.SignalMode = TSignalMode::Recorder;
    s.DataMin = 0;
    s.DataMax = h.Samples / h.Rate;
    s.ViewMin = 0;
    s.ViewMax = s.DataMax;
    s.ChannelOn[0] = true;
    s.SyncOn = true;
    s.Captions = {"Канал 1", "Канал 2", "Канал 3", "Канал 4", "Канал 5",
                  "Канал 6", "Канал 7", "Канал 8", "Синхр."};
    return p;
}

inline std::unique_ptr<TRecord> Intake() {
    return Pack(MakeCmpIntake(CmpEngine{}, IntakeVacuum{}, kRate, 3), 1000);
}

class CmpWindow : public test::TWindowTest<TfmCmp> {
protected:
    TMainConfig config;
    std::unique_ptr<TCylinderCompareUnit> unit;
    std::unique_ptr<TRecord> record;
    test::TFakeHost host;
    bool answer = true;
    std::vector<std::string> shown, asked;
    std::vector<bool> askedDuringRun;  // per question: whether a run was going on meanwhile
    std::vector<std::pair<double, double>> selections, markers;
    struct TOscMarkers {
        int First, Second;
        double T1, T2;
    };
    std::vector<TOscMarkers> oscMarkers;          // placed by a marker's double click
    std::vector<TCustomGridBoxToolEx*> boxItems;  // the boxes the bar's menu item 2 was bound to
    TCarPrm car = EmptyCar();

    void SetUp() override {
        config.ProgramFolder = "/nonexistent-vx-folder/";
        config.OpenMainIni();
        unit = std::make_unique<TCylinderCompareUnit>(config);
        record = Intake();
    }
    void Make() {
        host.Hooks.Snapshot = [this](TOscSnapshot& s) {
            s = record->Snap;
            return true;
        };
        host.Hooks.Car = [this] { return car; };
        host.Hooks.ShowMessage = [this](bool, const std::string& text) {
            shown.push_back(text);
            return true;
        };
        host.Hooks.AskQuestion = [this](bool, const std::string& text) {
            asked.push_back(text);
            askedDuringRun.push_back(w && w->Calculating());
            return std::optional<bool>(answer);
        };
        host.Hooks.SetOscSelection = [this](double a, double b) { selections.push_back({a, b}); };
        // Restored from a block: markers 1 and 2 as they were; a double click: the clicked one
        // first, scrolled into view.
        host.Hooks.SetOscMarkers = [this](std::uint8_t first, std::uint8_t second, double t1,
                                          double t2, std::uint8_t flags) {
            if (flags == 0)
                markers.push_back({t1, t2});
            else
                oscMarkers.push_back({first, second, t1, t2});
        };
        // As the oscilloscope binds a box's item: checked while the box shows, a click toggles it.
        host.Hooks.SetupBoxMenuItem = [this](TMenuItem& item, TCustomGridBoxToolEx* box) {
            boxItems.push_back(box);
            item.SetVisible(true);
            item.SetChecked(box->Visible());
            item.OnClick = [box](TMenuItem&) { box->SetVisible(!box->Visible()); };
        };
        Attach(std::make_unique<TfmCmp>(*unit, host));
        ShowAt(1200, 700);
    }
    bool CalcByButton() { return ClickCalcAndWait(60000); }
    // Pending block bytes as the data file's reader hands them over.
    void HandOver(std::vector<std::uint8_t> bytes) {
        bytes.resize(kCmpBlockHandOver);
        unit->FileBlock = bytes;
        unit->FileOptionsPending = true;
    }
};

}  // namespace vx::cmptest
