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
#include "oscilloscope/face/OscSnapshotFill.h"

namespace vx {

namespace {

static_assert(kSpaPointSize == kSpectrumPointSize && kSpaPointHandOver == kSpectrumPointHandOver &&
              kSpaCountOffset == kSpectrumCountOffset);

// The oscilloscope's state as every analysis window reads it; false while there is none.
std::function<bool(TOscSnapshot&)> SnapshotOf(TProgram& p) {
    return [&p](TOscSnapshot& s) {
        const TOscFace* face = p.Osc.Face();
        if (face != nullptr) FillOscSnapshot(*face, s);
        return face != nullptr;
    };
}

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
    p.Spa.PendingBlock = [this] {
        TWindowPending& pending = Pending(TWindowSlot::Spectrum);
        return TSpaPendingRef{&pending.Flag, &pending.Record, &pending.Points};
    };
    p.Units.SetCreator(TNotifyUnit::Spa, [this] { return CreateWindow(dpSpa); });
    p.CylinderCompare.PendingBlock = [this] { return Pending(TWindowSlot::Comparison).Record; };
    p.Units.SetCreator(TNotifyUnit::CylinderCompare, [this] { return CreateWindow(dpCmp); });
    p.Units.SetCreator(TNotifyUnit::CylinderPx, [this] { return CreateWindow(dpCpx); });
    // A recorded signal is shown and no registration runs.
    const auto recordedNow = [&p] {
        const TOscFace* face = p.Osc.Face();
        return face != nullptr && face->View().Recorded &&
               face->SignalMode() != TOscSignalMode::None && !face->RegRunning();
    };
    p.Secondary.PendingBlock = [this] { return Pending(TWindowSlot::Secondary).Record; };
    p.Secondary.RecordedData = recordedNow;
    p.Units.SetCreator(TNotifyUnit::Secondary, [this] { return CreateWindow(dpSec); });
    // The efficacy window reads the main window's car-parameter bar.
    Set(CyfEntry(p, [this] { return form_; }));
    // The spectrum analyser's errors of sound output go to the main window's box.
    Set(SpectrumEntry(p, [this] { return form_; }));
    p.Cyf.PendingBlock = [this] { return Pending(TWindowSlot::Efficacy).Record; };
    p.Cyf.OfflineReadyNow = recordedNow;
    p.Units.SetCreator(TNotifyUnit::Cyf, [this] { return CreateWindow(dpCyf); });
    // The oscilloscope's shown signal changed: the spectrum is computed again even for the
    // same range.
    p.Osc.ShownSignalChanged = [this] {
        if (auto* w = static_cast<TfmSpa*>(Window(dpSpa))) w->ClearResult();
    };
}

std::vector<TAnalysisEntry> TAnalysisWindows::ProgramEntries(TProgram& p) {
    return {
        SecondaryEntry(p),
        CyfEntry(p),
        CompareEntry(p),
        PressureEntry(p),
        SpectrumEntry(p),
        PowerEntry(p),
    };
}

// A window's box tools keep their keys as the oscilloscope keeps its own.
template <class TEnv>
void SetBoxToolHooks(TProgram& p, TEnv& env) {
    env.LoadBoxTool = [&p](const IniFile& ini, const std::string& section, TCustomBoxToolEx& box,
                           const std::string& prefix, int width, int height, bool loaded) {
        if (TOscFace* face = p.Osc.Face())
            face->LoadBoxTool(ini, section, box, prefix, width, height, loaded);
    };
    env.SaveBoxTool = [&p](IniFile& ini, const std::string& section, const TCustomBoxToolEx& box,
                           const std::string& prefix) {
        if (TOscFace* face = p.Osc.Face()) face->SaveBoxTool(ini, section, box, prefix);
    };
}

// The hooks of a window that keeps a data-file block: its keys, its result, the header it
// analysed, its block, and what applies a block handed over.
template <class TWindow>
void SetBlockWindowHooks(TAnalysisEntry& e, void (TWindow::*applyFile)()) {
    const auto window = [](QWidget& w) -> TWindow& { return static_cast<TWindow&>(w); };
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
    e.ApplyFile = [window, applyFile](QWidget& w) { (window(w).*applyFile)(); };
}

TAnalysisEntry TAnalysisWindows::PowerEntry(TProgram& p) {
    TAnalysisEntry e = EntryOf(dpPwr, p.Power, TWindowSlot::Electrical, &p.Power.RestoreOpt);
    e.Create = [&p]() -> QWidget* {
        TfmPwr::TEnv env;
        env.Snapshot = SnapshotOf(p);
        env.CarOrder = [&p] { return p.SelectCar.CurrentCar.CylinderOrder; };
        env.ShowHints = [&p] { return p.Main.Options.ShowHint; };
        env.ShowFocus = [&p] { return p.Main.Options.ShowFocus; };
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
    SetBlockWindowHooks<TfmPwr>(e, &TfmPwr::ApplyFileSettings);
    return e;
}

TAnalysisEntry TAnalysisWindows::SecondaryEntry(TProgram& p) {
    TAnalysisEntry e =
        EntryOf(dpSec, p.Secondary, TWindowSlot::Secondary, &p.Secondary.Options.RestoreOpt);
    e.Create = [&p]() -> QWidget* {
        TfmSec::TEnv env;
        env.Snapshot = SnapshotOf(p);
        env.Car = [&p] { return p.SelectCar.CurrentCar; };
        env.ShowHints = [&p] { return p.Main.Options.ShowHint; };
        env.ShowFocus = [&p] { return p.Main.Options.ShowFocus; };
        env.CtrlBtBgDark = [&p] { return p.Main.Options.CtrlBtBgDark; };
        env.MarkerBoxOption = [&p] { return p.Main.Options.MarkerPosBox; };
        env.ProgramFolder = p.Config.ProgramFolder;
        env.SetOscMarkers = [&p](std::uint8_t first, std::uint8_t second, double t1, double t2) {
            if (TOscFace* face = p.Osc.Face()) face->SetMarkersAndShow(first, second, t1, t2, 1);
        };
        env.NewRecording = [&p] {
            if (TOscFace* face = p.Osc.Face()) face->NewSignal();
        };
        // A live diagnosis records in the recorder mode.
        env.StartRegistration = [&p] {
            if (TOscFace* face = p.Osc.Face()) {
                face->ChangeMetMode(TOscMetMode::Recorder);
                face->StartRegistration();
            }
        };
        env.OwnHeader = [&p] {
            TOscFace* face = p.Osc.Face();
            if (face == nullptr) return TAdcPrm{};
            face->UpdateControlPrm();
            return face->BuiltAdcPrm();
        };
        env.StopRegistration = [&p] {
            if (TOscFace* face = p.Osc.Face()) face->StopRegistration();
        };
        env.RegRunning = [&p] {
            const TOscFace* face = p.Osc.Face();
            return face != nullptr && face->RegRunning();
        };
        env.Broadcast = [&p](int code) { p.Units.NotifyAll(static_cast<std::uint8_t>(code)); };
        SetBoxToolHooks(p, env);
        return new TfmSec(p.Secondary, std::move(env));
    };
    SetBlockWindowHooks<TfmSec>(e, &TfmSec::ApplyFileSettings);
    e.CopySelectMenu = [](QWidget& w, bool& bmp, bool& emf, bool& txt) {
        const TCopySelectItems items = static_cast<TfmSec&>(w).UpdateCopySelectMenu();
        bmp = items.Bitmap;
        emf = items.Metafile;
        txt = items.Text;
    };
    e.CopySelection = [](QWidget& w, int kind) { static_cast<TfmSec&>(w).CopySelection(kind); };
    return e;
}

TAnalysisEntry TAnalysisWindows::CyfEntry(TProgram& p, std::function<TfmMain*()> form) {
    TAnalysisEntry e = EntryOf(dpCyf, p.Cyf, TWindowSlot::Efficacy, &p.Cyf.RestoreOpt);
    e.Create = [&p, form]() -> QWidget* {
        constexpr std::uint32_t kDrawLockBit = 2;  // this window's bit of the draw lock
        const auto face = [&p] { return p.Osc.Face(); };
        TfmCyf::TEnv env;
        env.Snapshot = SnapshotOf(p);
        env.ChannelUnit = [&p](int channel) {
            std::string unit;
            double top = 0;
            ChannelSensorOf(p.Osc.Face(), channel, unit, top);
            return unit;
        };
        env.Car = [&p] { return p.SelectCar.CurrentCar; };
        env.CarBar = [form]() -> TCarBar* {
            TfmMain* f = form ? form() : nullptr;
            return f != nullptr ? &f->CarBar() : nullptr;
        };
        env.CarBarChanged = [form]() -> QObject* {
            TfmMain* f = form ? form() : nullptr;
            return f != nullptr ? f->CarBarChanged() : nullptr;
        };
        env.ShowHints = [&p] { return p.Main.Options.ShowHint; };
        env.LanguageName = [&p] { return p.Config.LanguageName; };
        env.ShowStatus = [form](const std::string& text) {
            if (TfmMain* f = form ? form() : nullptr) f->ShowHint(text);
        };
        env.NotifyAll = [&p](int code) { p.Units.NotifyAll(static_cast<std::uint8_t>(code)); };
        env.RegistrationBusy = [face] { return face() != nullptr && face()->RegRunning(); };
        env.RegistrationRunning = env.RegistrationBusy;
        env.StartRegistration = [face] {
            if (TOscFace* f = face()) {
                f->ChangeMetMode(TOscMetMode::Recorder);
                f->StartRegistration();
            }
        };
        env.StopRegistration = [face] {
            if (TOscFace* f = face()) f->StopRegistration();
        };
        env.NewSignal = [face] {
            if (TOscFace* f = face()) f->NewSignal();
        };
        env.SetDrawLock = [face](bool on) {
            if (TOscFace* f = face()) f->SetDrawLock(kDrawLockBit, on);
        };
        env.RebuildOwnHeader = [face] {
            TOscFace* f = face();
            if (f == nullptr) return TAdcPrm{};
            f->UpdateControlPrm();
            return f->BuiltAdcPrm();
        };
        env.AddDbgPoints = [face](const std::vector<TCyfDbgPoint>& points) {
            if (TOscFace* f = face())
                for (const TCyfDbgPoint& d : points)
                    f->AddDbgPoint(static_cast<std::uint8_t>(d.Channel), d.Text, d.Visible ? 1 : 0,
                                   d.Key, static_cast<std::uint8_t>(d.Corner), d.Colour, d.Value, d.Time);
        };
        env.ClearDbgPoints = [face] {
            if (TOscFace* f = face()) f->ClearDbgPoints(3);
        };
        env.SetDbgPointsVisible = [face](bool visible) {
            if (TOscFace* f = face()) f->SetDbgPointsVisible(3, visible ? 1 : 0);
        };
        env.SetOscSelection = [face](double start, double end) {
            if (TOscFace* f = face()) f->SetSelection(start, end);
        };
        env.SetOscMarkers = [face](double t1, double t2) {
            if (TOscFace* f = face()) f->SetMarkersAndShow(1, 2, t1, t2, 0);
        };
        env.OscMarkerHint = [face]() -> std::string {
            const TOscFace* f = face();
            return f != nullptr ? f->MarkerHint(1) : std::string();
        };
        env.OscAxisUnit = [face]() -> std::pair<std::string, std::string> {
            const TOscFace* f = face();
            if (f == nullptr) return {};
            const TOscView v = f->View();
            return {v.AxisName, v.AxisDimension};
        };
        env.MarkerBoxOption = [&p] { return p.Main.Options.MarkerPosBox; };
        env.SetupBoxMenuItem = [face](TMenuItem& item, TCustomGridBoxToolEx* box) {
            if (TOscFace* f = face()) f->SetupBoxMenuItem(item, box);
        };
        SetBoxToolHooks(p, env);
        return new TfmCyf(p.Cyf, std::move(env));
    };
    SetBlockWindowHooks<TfmCyf>(e, &TfmCyf::ApplySettings);
    return e;
}

TAnalysisEntry TAnalysisWindows::PressureEntry(TProgram& p) {
    // The pressure window keeps no block.
    TAnalysisEntry e = EntryOf(dpCpx, p.CylinderPx, std::nullopt, nullptr);
    e.Create = [&p]() -> QWidget* {
        TfmCpx::TEnv env;
        env.Snapshot = SnapshotOf(p);
        env.ShowHints = [&p] { return p.Main.Options.ShowHint; };
        env.ShowFocus = [&p] { return p.Main.Options.ShowFocus; };
        env.ProgramFolder = p.Config.ProgramFolder;
        env.SetOscMarkers = [&p](std::uint8_t first, std::uint8_t second, double t1, double t2) {
            if (TOscFace* face = p.Osc.Face()) face->SetMarkersAndShow(first, second, t1, t2, 1);
        };
        env.PressureSensor = [&p](int channel, std::string& unit, double& top) {
            ChannelSensorOf(p.Osc.Face(), channel, unit, top);
        };
        return new TfmCpx(p.CylinderPx, std::move(env));
    };
    return e;
}

TAnalysisEntry TAnalysisWindows::CompareEntry(TProgram& p) {
    TAnalysisEntry e = EntryOf(dpCmp, p.CylinderCompare, TWindowSlot::Comparison,
                               &p.CylinderCompare.RestoreOpt);
    e.Create = [&p]() -> QWidget* {
        TfmCmp::TEnv env;
        env.Snapshot = SnapshotOf(p);
        env.Car = [&p] { return p.SelectCar.CurrentCar; };
        env.ShowHints = [&p] { return p.Main.Options.ShowHint; };
        env.NotifyAll = [&p](int code) { p.Units.NotifyAll(static_cast<std::uint8_t>(code)); };
        env.SetOscSelection = [&p](double start, double end) {
            if (TOscFace* face = p.Osc.Face()) face->SetSelection(start, end);
        };
        env.SetOscMarkers = [&p](double t1, double t2) {
            if (TOscFace* face = p.Osc.Face()) face->SetMarkersAndShow(1, 2, t1, t2, 0);
        };
        env.OscMarkerHint = [&p]() -> std::string {
            const TOscFace* face = p.Osc.Face();
            return face != nullptr ? face->MarkerHint(1) : std::string();
        };
        env.MarkersAndShow = [&p](int first, int second, double t1, double t2) {
            if (TOscFace* face = p.Osc.Face())
                face->SetMarkersAndShow(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second),
                                        t1, t2, 1);
        };
        env.RulerPointDR = [&p] {
            const TOscFace* face = p.Osc.Face();
            return face != nullptr && face->RulerPointDR();
        };
        env.RulerValveCount = [&p] {
            const TOscFace* face = p.Osc.Face();
            return face != nullptr ? face->RulerValveCount() : 2;
        };
        env.SetupBoxMenuItem = [&p](TMenuItem& item, TCustomGridBoxToolEx* box) {
            if (TOscFace* face = p.Osc.Face()) face->SetupBoxMenuItem(item, box);
        };
        env.CarList = [&p]() -> const TCarListUnit* { return &p.SelectCar; };
        env.MarkerBoxOption = [&p] { return p.Main.Options.MarkerPosBox; };
        return new TfmCmp(p.CylinderCompare, std::move(env));
    };
    SetBlockWindowHooks<TfmCmp>(e, &TfmCmp::ApplyOptions);
    return e;
}

TAnalysisEntry TAnalysisWindows::SpectrumEntry(TProgram& p, std::function<TfmMain*()> form) {
    TAnalysisEntry e = EntryOf(dpSpa, p.Spa, TWindowSlot::Spectrum, &p.Spa.RestoreOpt);
    const auto window = [](QWidget& w) -> TfmSpa& { return static_cast<TfmSpa&>(w); };
    e.Create = [&p, form]() -> QWidget* {
        TfmSpa::TEnv env;
        env.Snapshot = SnapshotOf(p);
        env.Sound = p.Sound;
        env.RegRunning = [&p] {
            const TOscFace* face = p.Osc.Face();
            return face != nullptr && face->RegRunning();
        };
        if (form)
            env.ShowError = [form](const std::string& text) {
                if (TfmMain* f = form()) f->ShowError("Анализатор спектра", text);
            };
        env.Ruler = [&p] {
            TSpaRuler r;
            const TOscFace* face = p.Osc.Face();
            if (face == nullptr) return r;
            const TOscRulerState s = face->Ruler();
            r.Visible = s.Visible;
            r.StartTime = s.StartTime;
            r.EndTime = s.EndTime;
            r.StartPosition = s.StartPosition;
            r.EndPosition = s.EndPosition;
            r.Minimum = s.Minimum;
            r.Maximum = s.Maximum;
            r.Scale = s.PiecewiseScale;
            r.Positions = s.AutotunePositions;
            r.Degrees = s.AutotuneValues;
            r.Order = s.CylinderOrder;
            return r;
        };
        env.OscView = [&p] {
            TSpaOscView v;
            if (const TOscFace* face = p.Osc.Face()) {
                const TOscView o = face->View();
                v = {o.Recorded, o.DataMin, o.DataMax, o.MinLen, o.AxisMin, o.AxisMax};
            }
            return v;
        };
        env.SetOscSelection = [&p](double start, double end) {
            if (TOscFace* face = p.Osc.Face()) face->SetSelection(start, end);
        };
        env.ShowHints = [&p] { return p.Main.Options.ShowHint; };
        // The marker tables keep their keys and menu item as the oscilloscope's box does.
        SetBoxToolHooks(p, env);
        env.SetupBoxMenuItem = [&p](TMenuItem& item, TCustomGridBoxToolEx* box) {
            if (TOscFace* face = p.Osc.Face()) face->SetupBoxMenuItem(item, box);
        };
        return new TfmSpa(p.Spa, std::move(env));
    };
    e.KeyDown = [window](QWidget& w, int& key, TShiftState shift) {
        return window(w).KeyDown(key, shift);
    };
    e.Record = [window](QWidget& w) {
        TSpaBlock s = window(w).BlockRecord();
        TWindowBlock b;
        b.Record = std::move(s.Record);
        b.Points.assign(s.Points.begin(), s.Points.end());
        return b;
    };
    e.ApplyFile = [window](QWidget& w) { window(w).ApplySettings(); };
    e.RunPostponed = [window](QWidget& w) { window(w).RunPostponed(); };
    return e;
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
            if (TWindowUnit* unit = e->Unit ? e->Unit() : nullptr)
                unit->FileOptionsPending = true;
            if (QWidget* win = window(); win != nullptr && e->ApplyFile) e->ApplyFile(*win);
        };
    }
}

}  // namespace vx
