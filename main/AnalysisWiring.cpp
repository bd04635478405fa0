#include "main/AnalysisWiring.h"

#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/WindowUnit.h"
#include "analyses/cylinder/pressure/CpxWindow.h"
#include "analyses/electrical/PwrWindow.h"
#include "main/Program.h"
#include "oscilloscope/face/OscSnapshotFill.h"

namespace vx {

namespace {

// A window unit with its data-file block (restored when its RestoreOpt is on).
template <typename TUnit>
TAnalysisEntry EntryOf(TDockPanel panel, TUnit& unit, std::optional<TWindowSlot> slot,
                       const bool* restoreOpt) {
    TAnalysisEntry e;
    e.Panel = panel;
    e.Unit = [&unit]() -> TWindowUnit* { return &unit; };
    e.FileSlot = slot;
    if (restoreOpt != nullptr) e.RestoreOpt = [restoreOpt] { return *restoreOpt; };
    return e;
}

}  // namespace

TAnalysisWindows::TAnalysisWindows(std::vector<TAnalysisEntry> entries) {
    for (TAnalysisEntry& e : entries) Set(std::move(e));
    BuildFileTables();
}

void TAnalysisWindows::ConnectUnits(TProgram& p) {
    p.Power.PendingBlock = [this] { return Pending(TWindowSlot::Electrical).Record; };
    p.Units.SetCreator(TNotifyUnit::Power, [this] { return CreateWindow(dpPwr); });
    p.Units.SetCreator(TNotifyUnit::CylinderPx, [this] { return CreateWindow(dpCpx); });
}

std::vector<TAnalysisEntry> TAnalysisWindows::ProgramEntries(TProgram& p) {
    return {
        EntryOf(dpSec, p.Secondary, TWindowSlot::Secondary, &p.Secondary.Options.RestoreOpt),
        EntryOf(dpCyf, p.Cyf, TWindowSlot::Efficacy, &p.Cyf.RestoreOpt),
        EntryOf(dpCmp, p.CylinderCompare, TWindowSlot::Comparison, &p.CylinderCompare.RestoreOpt),
        PressureEntry(p),
        EntryOf(dpSpa, p.Spa, TWindowSlot::Spectrum, &p.Spa.RestoreOpt),
        PowerEntry(p),
    };
}

TAnalysisEntry TAnalysisWindows::PowerEntry(TProgram& p) {
    TAnalysisEntry e = EntryOf(dpPwr, p.Power, TWindowSlot::Electrical, &p.Power.RestoreOpt);
    const auto window = [](QWidget& w) -> TfmPwr& { return static_cast<TfmPwr&>(w); };
    e.Create = [&p]() -> QWidget* {
        TfmPwr::TEnv env;
        env.Snapshot = [&p](TOscSnapshot& s) {
            const TOscFace* face = p.Osc.Face();
            if (face != nullptr) FillOscSnapshot(*face, s);
            return face != nullptr;
        };
        env.CarOrder = [&p] { return p.SelectCar.CurrentCar.CylinderOrder; };
        env.ShowHints = [&p] { return p.Main.Options.ShowHint; };
        env.ProgramFolder = p.Config.ProgramFolder;
        env.SetOscMarkers = [&p](std::uint8_t first, std::uint8_t second, double t1, double t2) {
            if (TOscFace* face = p.Osc.Face()) face->SetMarkersAndShow(first, second, t1, t2, 1);
        };
        env.OscMarkerHint = [&p]() -> std::string {
            const TOscFace* face = p.Osc.Face();
            return face != nullptr ? face->MarkerHint(1) : std::string();
        };
        env.OscAxisDimension = [&p]() -> std::string {
            const TOscFace* face = p.Osc.Face();
            return face != nullptr ? face->View().AxisDimension : std::string("с");
        };
        return new TfmPwr(p.Power, std::move(env));
    };
    e.KeyDown = [window](QWidget& w, int& key, TShiftState shift) {
        return window(w).KeyDown(key, shift);
    };
    e.HasResults = [window](QWidget& w) { return window(w).HasResults(); };
    e.AnalysedHeader = [window](QWidget& w) { return window(w).AnalysedHeader(); };
    e.Record = [window](QWidget& w) {
        TWindowBlock b;
        b.Record = window(w).BlockRecord();
        return b;
    };
    e.ApplyFile = [window](QWidget& w) { window(w).ApplyFileSettings(); };
    return e;
}

TAnalysisEntry TAnalysisWindows::PressureEntry(TProgram& p) {
    // The pressure window keeps no block.
    TAnalysisEntry e = EntryOf(dpCpx, p.CylinderPx, std::nullopt, nullptr);
    e.Create = [&p]() -> QWidget* {
        TfmCpx::TEnv env;
        env.Snapshot = [&p](TOscSnapshot& s) {
            const TOscFace* face = p.Osc.Face();
            if (face != nullptr) FillOscSnapshot(*face, s);
            return face != nullptr;
        };
        env.ShowHints = [&p] { return p.Main.Options.ShowHint; };
        env.ShowFocus = [&p] { return p.Main.Options.ShowFocus; };
        env.ProgramFolder = p.Config.ProgramFolder;
        env.SetOscMarkers = [&p](std::uint8_t first, std::uint8_t second, double t1, double t2) {
            if (TOscFace* face = p.Osc.Face()) face->SetMarkersAndShow(first, second, t1, t2, 1);
        };
        return new TfmCpx(p.CylinderPx, std::move(env));
    };
    return e;
}

void TAnalysisWindows::Set(TAnalysisEntry entry) {
    for (TAnalysisEntry& e : entries_) {
        if (e.Panel == entry.Panel) {
            e = std::move(entry);
            return;
        }
    }
    entries_.push_back(std::move(entry));
}

const TAnalysisEntry* TAnalysisWindows::Entry(int panel) const {
    for (const TAnalysisEntry& e : entries_)
        if (e.Panel == panel) return &e;
    return nullptr;
}

const TAnalysisEntry* TAnalysisWindows::EntryOfSlot(std::size_t slot) const {
    for (const TAnalysisEntry& e : entries_)
        if (e.FileSlot && static_cast<std::size_t>(*e.FileSlot) == slot) return &e;
    return nullptr;
}

QWidget* TAnalysisWindows::Window(int panel) const {
    if (panel < 0 || panel >= kDockPanelCount) return nullptr;
    return windows_[static_cast<std::size_t>(panel)];
}

bool TAnalysisWindows::CreateWindow(int panel) {
    if (Window(panel) != nullptr) return true;
    const TAnalysisEntry* e = Entry(panel);
    if (e == nullptr || !e->Create) return false;
    QWidget* w = e->Create();
    if (w == nullptr) return false;
    windows_[static_cast<std::size_t>(panel)] = w;
    if (form_ != nullptr) form_->Docks().Dock(panel, w);
    return true;
}

void TAnalysisWindows::ConnectHooks(TMainFormHooks& hooks) {
    hooks.CreatePanelWindow = [this](TDockPanel panel) { CreateWindow(panel); };
    hooks.PanelWindowExists = [this](TDockPanel panel) { return Window(panel) != nullptr; };
    hooks.PanelUnit = [this](TDockPanel panel) -> TWindowUnit* {
        const TAnalysisEntry* e = Entry(panel);
        return e != nullptr && e->Unit ? e->Unit() : nullptr;
    };
    hooks.KeyDown = [this, earlier = std::move(hooks.KeyDown)](TDockPanel panel, int& key,
                                                               TShiftState shift) {
        const TAnalysisEntry* e = Entry(panel);
        if (e == nullptr) return earlier ? earlier(panel, key, shift) : false;
        QWidget* w = Window(panel);
        return w != nullptr && e->KeyDown && e->KeyDown(*w, key, shift);
    };
    hooks.RunPostponedSpectrum = [this] {
        const TAnalysisEntry* e = Entry(dpSpa);
        if (QWidget* w = Window(dpSpa); w != nullptr && e != nullptr && e->RunPostponed)
            e->RunPostponed(*w);
    };
}

void TAnalysisWindows::BuildFileTables() {
    // The hooks look the entry and the window up when they run, so entries set later and
    // windows made later are seen.
    for (std::size_t slot = 0; slot < kWindowSlots; ++slot) {
        const auto window = [this, slot]() -> QWidget* {
            const TAnalysisEntry* e = EntryOfSlot(slot);
            return e != nullptr ? Window(e->Panel) : nullptr;
        };
        TWindowFileHooks& w = writer_[slot];
        w.Exists = [window] { return window() != nullptr; };
        w.HasResults = [this, slot, window] {
            const TAnalysisEntry* e = EntryOfSlot(slot);
            QWidget* win = window();
            return e != nullptr && win != nullptr && e->HasResults && e->HasResults(*win);
        };
        w.AnalysedHeader = [this, slot, window]() -> std::optional<TAdcPrm> {
            const TAnalysisEntry* e = EntryOfSlot(slot);
            QWidget* win = window();
            if (e == nullptr || win == nullptr || !e->AnalysedHeader) return std::nullopt;
            return e->AnalysedHeader(*win);
        };
        w.Record = [this, slot, window] {
            const TAnalysisEntry* e = EntryOfSlot(slot);
            QWidget* win = window();
            if (e == nullptr || win == nullptr || !e->Record) return TWindowBlock{};
            return e->Record(*win);
        };

        TWindowFileHooks& r = reader_[slot];
        r.RestoreOpt = [this, slot] {
            const TAnalysisEntry* e = EntryOfSlot(slot);
            return e != nullptr && e->RestoreOpt && e->RestoreOpt();
        };
        r.Pending = &pending_[slot];
        r.Exists = [] { return true; };
        r.Apply = [this, slot, window] {
            const TAnalysisEntry* e = EntryOfSlot(slot);
            if (e == nullptr) return;
            if (TWindowUnit* unit = e->Unit ? e->Unit() : nullptr)
                unit->FileOptionsPending = true;
            if (QWidget* win = window(); win != nullptr && e->ApplyFile) e->ApplyFile(*win);
        };
    }
}

}  // namespace vx
