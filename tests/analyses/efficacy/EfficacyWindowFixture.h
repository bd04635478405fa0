// The cylinder-efficacy window's test fixture: the engine's records (made once), the
// oscilloscope's snapshot of one, and the window on a test host whose registration, car,
// selection and markers the test watches.
#pragma once

#include <QDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyses/efficacy/CyfUnit.h"
#include "analyses/efficacy/CyfWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/CarBar.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MenuEx.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/common/WindowTest.h"
#include "tests/analyses/efficacy/EfficacyFixture.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"

namespace vx::test {

inline constexpr double kCyfWindowRate = 100000;

inline void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
}

// The engine's record (idle, rev-up, coast-down; a weak third place), made once.
inline const TCyfRecord& Record() {
    static const std::unique_ptr<TCyfRecord> rec = [] {
        const CrankSignal sig = GenerateCrank(EfficacyEngine(kCyfWindowRate), EfficacySeconds());
        return std::make_unique<TCyfRecord>(sig.Volts, sig.Sync, kCyfWindowRate);
    }();
    return *rec;
}

// The same engine at 1 MHz: long enough that a whole view is drawn from min/max groups of
// whole 256-sample blocks.
inline const TCyfRecord& LongRecord() {
    static const std::unique_ptr<TCyfRecord> rec = [] {
        constexpr double kLongRate = 1e6;
        const CrankSignal sig = GenerateCrank(EfficacyEngine(kLongRate), EfficacySeconds());
        return std::make_unique<TCyfRecord>(sig.Volts, sig.Sync, kLongRate);
    }();
    return *rec;
}

inline TOscSnapshot RecordSnapshot(const TCyfRecord& record = Record()) {
    TOscSnapshot s;
    s.Source = record.Source();
    s.Header = s.Source.Header;
    s.SignalMode = TSignalMode::Recorder;
    s.ChannelOn[0] = true;
    s.SyncOn = true;
    s.DataMin = 0;
    s.DataMax = s.Header.Samples / s.Header.Rate;
    s.ViewMin = 0;
    s.ViewMax = s.DataMax;
    s.Captions = {"Канал 1", "Канал 2", "Канал 3", "Канал 4", "Канал 5",
                  "Канал 6", "Канал 7", "Канал 8", "Синхр."};
    return s;
}

class CyfWindow : public TWindowTest<TfmCyf> {
protected:
    TMainConfig config;
    std::unique_ptr<TCyfUnit> unit;
    std::unique_ptr<TCarBar> bar;
    TFakeHost host;
    TOscSnapshot snap;
    bool offline = true;
    bool registering = false;
    int newSignals = 0;
    TCarPrm car = EmptyCar();
    std::vector<std::pair<double, double>> selections, markers;
    // More of the host for a test (before the window is made).
    std::function<void(TFakeHost&)> moreHost;
    std::array<std::string, 8> units;  // what each channel's signal box shows
    std::vector<TCustomGridBoxToolEx*> boxItems;
    // Run on the made window before it is first shown (settings read at the program's start).
    std::function<void()> beforeShow;

    void SetUp() override {
        ASSERT_TRUE(Record().Ok());
        config.ProgramFolder = "/nonexistent-vx-folder/";
        config.OpenMainIni();
        unit = std::make_unique<TCyfUnit>(config);
        unit->OfflineReadyNow = [this] { return offline; };
        bar = std::make_unique<TCarBar>(nullptr, "/nonexistent-vx-folder/");
        bar->cbCps->setEditText("60-2");
        snap = RecordSnapshot();
    }
    void Make() {
        host.Hooks.Snapshot = [this](TOscSnapshot& s) {
            s = snap;
            s.Running = registering;
            return true;
        };
        host.Hooks.ChannelSensor = [this](int ch, std::string& unit, double&) {
            unit = units[static_cast<std::size_t>(ch)];
        };
        host.Hooks.Car = [this] { return car; };
        host.Hooks.CarBar = [this] { return bar.get(); };
        host.Hooks.RegRunning = [this] { return registering; };
        host.Hooks.StartRegistration = [this] { registering = true; };
        host.Hooks.StopRegistration = [this] { registering = false; };
        host.Hooks.OwnHeader = [] { return std::optional<TAdcPrm>(Record().Header()); };
        host.Hooks.NewRecording = [this] {
            // A new empty signal: nothing recorded is shown any more.
            ++newSignals;
            offline = false;
            unit->Notify(ncode::SignalChanged);
        };
        host.Hooks.SetOscSelection = [this](double a, double b) { selections.push_back({a, b}); };
        host.Hooks.SetOscMarkers = [this](std::uint8_t, std::uint8_t, double a, double b,
                                          std::uint8_t) {
            markers.push_back({a, b});
        };
        host.Hooks.OscView = [] {
            TOscView v;
            v.AxisName = "Время";
            v.AxisDimension = "с";
            return std::optional<TOscView>(v);
        };
        // As the oscilloscope binds a box's item: checked while the box shows, a click toggles it.
        host.Hooks.SetupBoxMenuItem = [this](TMenuItem& item, TCustomGridBoxToolEx* box) {
            boxItems.push_back(box);
            item.SetVisible(true);
            item.SetChecked(box->Visible());
            item.OnClick = [box](TMenuItem&) { box->SetVisible(!box->Visible()); };
        };
        if (moreHost) moreHost(host);
        Attach(std::make_unique<TfmCyf>(*unit, host));
        unit->Notify(ncode::FileRead);  // the mode as the oscilloscope shows it
        if (beforeShow) beforeShow();
        ShowAt(1200, 700);
    }
    bool CalcByButton() { return ClickCalcAndWait(120000); }
    // The registration grows by a quarter of the record four times, each with code 2.
    void GrowInFourSteps() {
        const TSignalSource whole = Record().Source();
        for (int step = 1; step <= 4; ++step) {
            snap.Source = whole;
            snap.Source.Header.Samples =
                static_cast<std::uint32_t>(whole.Header.Samples * step / 4);
            snap.Header = snap.Source.Header;
            unit->Notify(ncode::SignalChanged);
        }
    }
    void HandOver(std::vector<std::uint8_t> bytes) {
        bytes.resize(kCyfBlockHandOver);
        unit->FileBlock = bytes;
        unit->FileOptionsPending = true;
    }
};

inline std::string Dump(const TResultList& l) {
    std::string s;
    for (const std::string& line : l.Lines()) s += line + "\n";
    return s;
}

}  // namespace vx::test
