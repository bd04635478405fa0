/*
 * Turns each analysis window class into a row of callbacks on a plain QWidget, so that the main
 * form and the data-file reader and writer can reach any window without knowing its type.
 * WindowEntry fills a row from the window's feature flags; the constructor stores the rows and
 * builds the file hooks per slot; ConnectUnits and ConnectHooks then attach the object to the
 * program and the main form. The hooks keep no window pointer but look up row and window each time
 * they run. Rows refer to the program and its units by reference and the hooks capture `this`, so
 * all of these must outlive the callbacks and this object must not move.
 */
#include "main/AnalysisWiring.h"

#include <type_traits>

#include "analyses/cylinder/compare/CmpWindow.h"
#include "analyses/cylinder/pressure/CpxWindow.h"
#include "analyses/efficacy/CyfWindow.h"
#include "analyses/electrical/PwrWindow.h"
#include "analyses/secondary/SecWindow.h"
#include "analyses/spectrum/SpaWindow.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/WindowUnit.h"
#include "main/Program.h"
#include "main/ProgramHost.h"

namespace vx {

namespace {

// The same spectrum point layout is described by two sets of constants. HandToUnit copies points
// across without translating them, so a difference has to stop the build.
static_assert(kSpaPointSize == kSpectrumPointSize && kSpaPointHandOver == kSpectrumPointHandOver &&
              kSpaCountOffset == kSpectrumCountOffset);

// The cast is unchecked: it holds only while a row's callbacks receive a widget of the class that
// the row's Create makes.
template <class TWindow>
TWindow& As(QWidget& w) {
    return static_cast<TWindow&>(w);
}

// The class a member belongs to: a window's own override or the port's default.
template <class T>
struct TMemberOf;
// The address of an inherited member has the type of the class that declares it. If a window does
// not override KeyDown, &TWindow::KeyDown therefore names the base class here and kOwn becomes
// false.
template <class TClass, class TMember>
struct TMemberOf<TMember TClass::*> {
    using Class = TClass;
};
template <class TWindow, auto Member>
inline constexpr bool kOwn = std::is_same_v<typename TMemberOf<decltype(Member)>::Class, TWindow>;

// A window states its features and overrides exactly their methods: a renamed or missing
// method fails to build instead of dropping the feature.
template <class TWindow>
constexpr bool FeaturesHold() {
    constexpr TWindowFeatures f = TWindow::kFeatures;
    static_assert(f.Keys == kOwn<TWindow, &TWindow::KeyDown>, "Keys: KeyDown");
    static_assert(f.AnalysedHeader == kOwn<TWindow, &TWindow::AnalysedHeader>,
                  "AnalysedHeader: AnalysedHeader");
    // The header hook is found through the row's file slot, which WindowEntry sets only for
    // windows with a block; without one the analysed header could never be asked for.
    static_assert(!f.AnalysedHeader || (f.FileBlock && kOwn<TWindow, &TWindow::HasResults>),
                  "AnalysedHeader: HasResults and a block");
    static_assert(f.CopySelection == kOwn<TWindow, &TWindow::UpdateCopySelectMenu> &&
                      f.CopySelection == kOwn<TWindow, &TWindow::CopySelection>,
                  "CopySelection: UpdateCopySelectMenu, CopySelection");
    static_assert(f.PostponedRun == kOwn<TWindow, &TWindow::RunPostponed>,
                  "PostponedRun: RunPostponed");
    return true;
}

// The window's block as the data-file writer takes it; the spectrum's carries its points.
TWindowBlock ToWindowBlock(std::vector<std::uint8_t> record) {
    TWindowBlock b;
    b.Record = std::move(record);
    return b;
}
// Overload resolution on the type BlockRecord returns picks this version for the spectrum, so
// WindowEntry needs no special case for it.
TWindowBlock ToWindowBlock(TSpaBlock block) {
    TWindowBlock b;
    b.Record = std::move(block.Record);
    b.Points.assign(block.Points.begin(), block.Points.end());
    return b;
}

// The block read from a data file goes to the unit; the window applies it from there.
template <class TPort>
void HandToUnit(TAnalysisUnit<TPort>& unit, const TWindowPending& pending) {
    unit.FileBlock = pending.Record;
}
// This overload is preferred over the template for the spectrum unit, which takes points besides
// the record. The resize also drops points left from an earlier file, and each target point must
// have room for all elements of its source.
void HandToUnit(TSpaUnit& unit, const TWindowPending& pending) {
    unit.FileBlock = pending.Record;
    unit.FilePoints.resize(pending.Points.size());
    for (std::size_t k = 0; k < pending.Points.size(); ++k)
        std::copy(pending.Points[k].begin(), pending.Points[k].end(), unit.FilePoints[k].begin());
}

// One row of the table of windows: its panel, the broadcast's name of its unit, the unit,
// its data-file slot and the restore option of its block.
template <class TWindow, class TUnit>
TAnalysisEntry WindowEntry(TProgram& p, TDockPanel panel, TNotifyUnit notify, TUnit& unit,
                           std::optional<TWindowSlot> slot = std::nullopt,
                           const bool* restoreOpt = nullptr) {
    static_assert(FeaturesHold<TWindow>());
    constexpr TWindowFeatures f = TWindow::kFeatures;
    TAnalysisEntry e;
    e.Panel = panel;
    e.Notify = notify;
    e.Unit = [&unit]() -> TWindowUnit* { return &unit; };
    e.Create = [&p, &unit]() -> QWidget* { return new TWindow(unit, p.Host()); };
    // A callback whose feature is absent stays empty, and the hooks test for that before calling.
    // The branch must be `if constexpr`, so that code for a feature the window lacks is not
    // instantiated.
    if constexpr (f.Keys)
        e.KeyDown = [](QWidget& w, int& key, TShiftState shift) {
            return As<TWindow>(w).KeyDown(key, shift);
        };
    if constexpr (f.CopySelection) {
        e.CopySelectMenu = [](QWidget& w, bool& bmp, bool& emf, bool& txt) {
            const TCopySelectItems items = As<TWindow>(w).UpdateCopySelectMenu();
            bmp = items.Bitmap;
            emf = items.Metafile;
            txt = items.Text;
        };
        e.CopySelection = [](QWidget& w, int kind) { As<TWindow>(w).CopySelection(kind); };
    }
    if constexpr (f.PostponedRun)
        e.RunPostponed = [](QWidget& w) { As<TWindow>(w).RunPostponed(); };
    if constexpr (f.FileBlock) {
        // A slot passed for a window without a block is ignored, which keeps such a row out of
        // every lookup by slot.
        e.FileSlot = slot;
        // The pointer is captured, not the value, so a change of the option after the row was made
        // is seen at the next call.
        if (restoreOpt != nullptr) e.RestoreOpt = [restoreOpt] { return *restoreOpt; };
        e.HandBlock = [&unit](const TWindowPending& pending) { HandToUnit(unit, pending); };
        e.ApplyFile = [](QWidget& w) { As<TWindow>(w).ApplyFileBlock(); };
        e.Record = [](QWidget& w) { return ToWindowBlock(As<TWindow>(w).BlockRecord()); };
    }
    if constexpr (f.AnalysedHeader) {
        e.HasResults = [](QWidget& w) { return As<TWindow>(w).HasResults(); };
        e.AnalysedHeader = [](QWidget& w) { return As<TWindow>(w).AnalysedHeader(); };
    }
    return e;
}

}  // namespace

TAnalysisWindows::TAnalysisWindows(std::vector<TAnalysisEntry> entries) {
    // Set needs no tables beforehand; BuildFileTables afterwards covers every slot, including
    // those that no row claims.
    for (TAnalysisEntry& e : entries) Set(std::move(e));
    BuildFileTables();
}

std::vector<TAnalysisEntry> TAnalysisWindows::ProgramEntries(TProgram& p) {
    using enum TWindowSlot;
    using U = TNotifyUnit;
    return {
        WindowEntry<TfmSec>(p, dpSec, U::Secondary, p.Secondary, Secondary,
                            &p.Secondary.Options.RestoreOpt),
        WindowEntry<TfmCyf>(p, dpCyf, U::Cyf, p.Cyf, Efficacy, &p.Cyf.RestoreOpt),
        WindowEntry<TfmCmp>(p, dpCmp, U::CylinderCompare, p.CylinderCompare, Comparison,
                            &p.CylinderCompare.RestoreOpt),
        WindowEntry<TfmCpx>(p, dpCpx, U::CylinderPx, p.CylinderPx),  // keeps no block
        WindowEntry<TfmSpa>(p, dpSpa, U::Spa, p.Spa, Spectrum, &p.Spa.RestoreOpt),
        WindowEntry<TfmPwr>(p, dpPwr, U::Power, p.Power, Electrical, &p.Power.RestoreOpt),
    };
}

void TAnalysisWindows::ConnectUnits(TProgram& p) {
    // The efficacy window reads the main window's car-parameter bar; the spectrum
    // analyser's errors of sound output go to the main window's box.
    p.Host().SetForm([this] { return form_; });
    // Creators are registered just for the rows present now, so a row for a new panel has to be
    // set before this call.
    for (const TAnalysisEntry& e : entries_) {
        if (!e.Notify) continue;
        // The panel is copied because a reference into entries_ would dangle once a later Set
        // makes the vector grow.
        const TDockPanel panel = e.Panel;
        p.Units.SetCreator(*e.Notify, [this, panel] { return CreateWindow(panel); });
    }
    // A recorded signal is shown and no registration runs.
    const auto recordedNow = [&p] {
        const TOscFace* face = p.Osc.Face();
        return face != nullptr && face->View().Recorded &&
               face->SignalMode() != TSignalMode::None && !face->RegRunning();
    };
    p.Secondary.RecordedData = recordedNow;
    p.Cyf.OfflineReadyNow = recordedNow;
    // The oscilloscope's shown signal changed: the spectrum is computed again even for the
    // same range.
    p.Osc.ShownSignalChanged = [this] {
        // With no spectrum window there is no shown result to drop, so nothing happens.
        if (auto* w = static_cast<TfmSpa*>(Window(dpSpa))) w->ClearResult();
    };
}

// Keeps one row per panel: a row for a known panel replaces the old one in place, others are
// appended. A window already made for the panel stays, so the new row's callbacks must suit its
// class.
void TAnalysisWindows::Set(TAnalysisEntry entry) {
    // Read before the move below, which leaves `entry` without dependable contents.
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
    // Whether the header hook exists at all depends on the row, unlike the other file hooks, which
    // look the row up when run; it must be set anew here.
    if (slot) SetHeaderHook(static_cast<std::size_t>(*slot));
}

// The pointer leads into entries_ and is good only until the next Set.
const TAnalysisEntry* TAnalysisWindows::Entry(int panel) const {
    for (const TAnalysisEntry& e : entries_)
        if (e.Panel == panel) return &e;
    return nullptr;
}

// If two rows claim the same slot, the one stored first answers.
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
    // A repeated request succeeds without making a second window.
    if (Window(panel) != nullptr) return true;
    const TAnalysisEntry* e = Entry(panel);
    if (e == nullptr || !e->Create) return false;
    QWidget* w = e->Create();
    if (w == nullptr) return false;
    // Stored before docking, so that anything which asks for the window during docking finds it
    // instead of creating another. Without a form the window is still made and kept, only not
    // docked here.
    windows_[static_cast<std::size_t>(panel)] = w;
    if (form_ != nullptr) form_->Docks().Dock(panel, w);
    return true;
}

// Call this after other handlers have put their hooks in: the last three hooks that take a panel
// wrap the earlier handler and pass on panels that have no row.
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
        // A panel with a row never falls through to the earlier handler; if its window is missing
        // or takes no keys, the key counts as not handled.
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
        // Without a window or the feature, the three flags keep the values the caller gave them.
        if (w != nullptr && e->CopySelectMenu) e->CopySelectMenu(*w, bmp, emf, txt);
    };
    hooks.CopySelection = [this, earlier = std::move(hooks.CopySelection)](TDockPanel panel,
                                                                           int kind) {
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
        // Clears the hook left by a replaced row that did report a header. An empty hook means the
        // slot has no such feature, while nullopt from the hook below means there is no window
        // now.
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
        // Captured by copy in the hooks below, so it outlives this loop pass.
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
        // Points at this object's own storage; what is put there before Apply runs is what Apply
        // hands to the unit.
        r.Pending = &pending_[slot];
        // Unlike the writer, the reader needs no open window, because the block goes to the unit
        // first.
        r.Exists = [] { return true; };
        r.Apply = [this, slot, window] {
            const TAnalysisEntry* e = EntryOfSlot(slot);
            if (e == nullptr) return;
            // The order matters: ApplyFile takes the block from the unit, so the unit must have it
            // first. With no window open, the block and the pending flag simply remain in the
            // unit.
            if (e->HandBlock) e->HandBlock(pending_[slot]);
            if (TWindowUnit* unit = e->Unit ? e->Unit() : nullptr) unit->FileOptionsPending = true;
            if (QWidget* win = window(); win != nullptr && e->ApplyFile) e->ApplyFile(*win);
        };
    }
}

}  // namespace vx
