#include "main/AnalysisWiring.h"

#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/WindowUnit.h"
#include "analyses/cylinder/compare/CmpWindow.h"
#include "analyses/cylinder/pressure/CpxWindow.h"
#include "analyses/efficacy/CyfWindow.h"
#include "analyses/electrical/PwrWindow.h"
#include "analyses/secondary/SecWindow.h"
#include "analyses/spectrum/SpaWindow.h"
#include "main/Program.h"
#include "main/ProgramHost.h"

namespace vx {

namespace {

static_assert(kSpaPointSize == kSpectrumPointSize && kSpaPointHandOver == kSpectrumPointHandOver &&
              kSpaCountOffset == kSpectrumCountOffset);

template <class TWindow>
TWindow& As(QWidget& w) {
    return static_cast<TWindow&>(w);
}

// A window over the program's host with its unit: made, keyed, and, where it keeps one, its
// data-file block (restored when restoreOpt is on), its analysed header, the Edit menu's
// copy of its selection and the spectrum's postponed run.
template <class TWindow, class TUnit>
TAnalysisEntry WindowEntry(TProgram& p, TDockPanel panel, TUnit& unit,
                           std::optional<TWindowSlot> slot = std::nullopt,
                           const bool* restoreOpt = nullptr) {
    TAnalysisEntry e;
    e.Panel = panel;
    e.Unit = [&unit]() -> TWindowUnit* { return &unit; };
    e.Create = [&p, &unit]() -> QWidget* { return new TWindow(unit, p.Host()); };
    e.FileSlot = slot;
    if (restoreOpt != nullptr) e.RestoreOpt = [restoreOpt] { return *restoreOpt; };
    if constexpr (requires(TWindow& w, int& key) { w.KeyDown(key, TShiftState{}); })
        e.KeyDown = [](QWidget& w, int& key, TShiftState shift) { return As<TWindow>(w).KeyDown(key, shift); };
    if (!slot) return e;
    // The block read from a data file goes to the unit; the window applies it from there.
    e.HandBlock = [&unit](const TWindowPending& pending) {
        unit.FileBlock = pending.Record;
        if constexpr (requires { unit.FilePoints; }) {
            unit.FilePoints.resize(pending.Points.size());
            for (std::size_t k = 0; k < pending.Points.size(); ++k)
                std::copy(pending.Points[k].begin(), pending.Points[k].end(), unit.FilePoints[k].begin());
        }
    };
    e.ApplyFile = [](QWidget& w) { As<TWindow>(w).ApplyFileBlock(); };
    if constexpr (requires(TWindow& w) { w.AnalysedHeader(); }) {
        e.HasResults = [](QWidget& w) { return As<TWindow>(w).HasResults(); };
        e.AnalysedHeader = [](QWidget& w) { return As<TWindow>(w).AnalysedHeader(); };
    }
    if constexpr (requires(TWindow& w) { w.BlockRecord(); }) {
        e.Record = [](QWidget& w) {
            TWindowBlock b;
            auto block = As<TWindow>(w).BlockRecord();
            if constexpr (requires { block.Points; }) {
                b.Record = std::move(block.Record);
                b.Points.assign(block.Points.begin(), block.Points.end());
            } else {
                b.Record = std::move(block);
            }
            return b;
        };
    }
    if constexpr (requires(TWindow& w) { w.UpdateCopySelectMenu(); }) {
        e.CopySelectMenu = [](QWidget& w, bool& bmp, bool& emf, bool& txt) {
            const TCopySelectItems items = As<TWindow>(w).UpdateCopySelectMenu();
            bmp = items.Bitmap;
            emf = items.Metafile;
            txt = items.Text;
        };
        e.CopySelection = [](QWidget& w, int kind) { As<TWindow>(w).CopySelection(kind); };
    }
    if constexpr (requires(TWindow& w) { w.RunPostponed(); })
        e.RunPostponed = [](QWidget& w) { As<TWindow>(w).RunPostponed(); };
    return e;
}

}  // namespace

TAnalysisWindows::TAnalysisWindows(std::vector<TAnalysisEntry> entries) {
    for (TAnalysisEntry& e : entries) Set(std::move(e));
    BuildFileTables();
}

std::vector<TAnalysisEntry> TAnalysisWindows::ProgramEntries(TProgram& p) {
    using enum TWindowSlot;
    return {
        WindowEntry<TfmSec>(p, dpSec, p.Secondary, Secondary, &p.Secondary.Options.RestoreOpt),
        WindowEntry<TfmCyf>(p, dpCyf, p.Cyf, Efficacy, &p.Cyf.RestoreOpt),
        WindowEntry<TfmCmp>(p, dpCmp, p.CylinderCompare, Comparison, &p.CylinderCompare.RestoreOpt),
        WindowEntry<TfmCpx>(p, dpCpx, p.CylinderPx),  // keeps no block
        WindowEntry<TfmSpa>(p, dpSpa, p.Spa, Spectrum, &p.Spa.RestoreOpt),
        WindowEntry<TfmPwr>(p, dpPwr, p.Power, Electrical, &p.Power.RestoreOpt),
    };
}

void TAnalysisWindows::ConnectUnits(TProgram& p) {
    // The efficacy window reads the main window's car-parameter bar; the spectrum
    // analyser's errors of sound output go to the main window's box.
    p.Host().SetForm([this] { return form_; });
    const std::pair<TNotifyUnit, TDockPanel> creators[] = {
        {TNotifyUnit::Power, dpPwr}, {TNotifyUnit::Spa, dpSpa},
        {TNotifyUnit::CylinderCompare, dpCmp}, {TNotifyUnit::CylinderPx, dpCpx},
        {TNotifyUnit::Secondary, dpSec}, {TNotifyUnit::Cyf, dpCyf}};
    for (const auto& [unit, panel] : creators)
        p.Units.SetCreator(unit, [this, panel] { return CreateWindow(panel); });
    // A recorded signal is shown and no registration runs.
    const auto recordedNow = [&p] {
        const TOscFace* face = p.Osc.Face();
        return face != nullptr && face->View().Recorded &&
               face->SignalMode() != TOscSignalMode::None && !face->RegRunning();
    };
    p.Secondary.RecordedData = recordedNow;
    p.Cyf.OfflineReadyNow = recordedNow;
    // The oscilloscope's shown signal changed: the spectrum is computed again even for the
    // same range.
    p.Osc.ShownSignalChanged = [this] {
        if (auto* w = static_cast<TfmSpa*>(Window(dpSpa))) w->ClearResult();
    };
}

void TAnalysisWindows::Set(TAnalysisEntry entry) {
    const std::optional<TWindowSlot> slot = entry.FileSlot;
    bool replaced = false;
    for (TAnalysisEntry& e : entries_) {
        if (e.Panel == entry.Panel) {
            e = std::move(entry);
            replaced = true;
            break;
        }
    }
    if (!replaced) entries_.push_back(std::move(entry));
    if (slot) SetHeaderHook(static_cast<std::size_t>(*slot));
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
    hooks.UpdateCopySelectMenu = [this, earlier = std::move(hooks.UpdateCopySelectMenu)](
                                     TDockPanel panel, bool& bmp, bool& emf, bool& txt) {
        const TAnalysisEntry* e = Entry(panel);
        if (e == nullptr) {
            if (earlier) earlier(panel, bmp, emf, txt);
            return;
        }
        QWidget* w = Window(panel);
        if (w != nullptr && e->CopySelectMenu) e->CopySelectMenu(*w, bmp, emf, txt);
    };
    hooks.CopySelection = [this, earlier = std::move(hooks.CopySelection)](TDockPanel panel, int kind) {
        const TAnalysisEntry* e = Entry(panel);
        if (e == nullptr) {
            if (earlier) earlier(panel, kind);
            return;
        }
        QWidget* w = Window(panel);
        if (w != nullptr && e->CopySelection) e->CopySelection(*w, kind);
    };
    hooks.RunPostponedSpectrum = [this] {
        const TAnalysisEntry* e = Entry(dpSpa);
        if (QWidget* w = Window(dpSpa); w != nullptr && e != nullptr && e->RunPostponed)
            e->RunPostponed(*w);
    };
}

void TAnalysisWindows::SetHeaderHook(std::size_t slot) {
    // Only a window that reports its analysed header has it compared with the shown one.
    const TAnalysisEntry* entry = EntryOfSlot(slot);
    TWindowFileHooks& w = writer_[slot];
    if (entry == nullptr || !entry->AnalysedHeader) {
        w.AnalysedHeader = nullptr;
        return;
    }
    w.AnalysedHeader = [this, slot]() -> std::optional<TAdcPrm> {
        const TAnalysisEntry* e = EntryOfSlot(slot);
        QWidget* win = e != nullptr ? Window(e->Panel) : nullptr;
        if (e == nullptr || win == nullptr || !e->AnalysedHeader) return std::nullopt;
        return e->AnalysedHeader(*win);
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
        SetHeaderHook(slot);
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
            if (e->HandBlock) e->HandBlock(pending_[slot]);
            if (TWindowUnit* unit = e->Unit ? e->Unit() : nullptr)
                unit->FileOptionsPending = true;
            if (QWidget* win = window(); win != nullptr && e->ApplyFile) e->ApplyFile(*win);
        };
    }
}

}  // namespace vx
