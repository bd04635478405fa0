// The analysis windows of the program in one table: for each docking panel its unit, how
// its window is made, its keys, its data-file block and the spectrum's postponed
// calculation. The main window's hooks, the docking, the workspaces and the data-file
// writer and reader all read this table, so a window that lands later is one entry.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "app/Broadcast.h"
#include "app/MainStartup.h"
#include "oscilloscope/datafile/WindowBlocks.h"
#include "toolkit/Keys.h"

namespace vx {

class TfmMain;
class TProgram;
class TWindowUnit;
struct TMainFormHooks;

struct TAnalysisEntry {
    TDockPanel Panel = dpSec;
    // The broadcast's name of the unit, whose create function makes the window.
    std::optional<TNotifyUnit> Notify;
    // The window unit: the broadcast's receiver and the workspace section.
    std::function<TWindowUnit*()> Unit;
    // Makes the window (nullptr: it could not be made); empty while the window is not built.
    std::function<QWidget*()> Create;
    // The window's key handler; true when it has one (key 0: it took the key).
    std::function<bool(QWidget& window, int& key, TShiftState shift)> KeyDown;

    // The data-file block, for the windows that keep one.
    std::optional<TWindowSlot> FileSlot;
    std::function<bool()> RestoreOpt;
    std::function<bool(QWidget& window)> HasResults;
    std::function<std::optional<TAdcPrm>(QWidget& window)> AnalysedHeader;
    std::function<TWindowBlock(QWidget& window)> Record;
    // The block read from a data file handed to the unit, and the window's apply of it (it
    // checks the unit's flag itself).
    std::function<void(const TWindowPending& pending)> HandBlock;
    std::function<void(QWidget& window)> ApplyFile;

    // The Edit menu's items that copy the window's chart selection (bitmap, metafile, text)
    // and the copy itself (kind 0, 1, 2).
    std::function<void(QWidget& window, bool& bmp, bool& emf, bool& txt)> CopySelectMenu;
    std::function<void(QWidget& window, int kind)> CopySelection;

    // The spectrum analyser: the calculation postponed while its panel was hidden.
    std::function<void(QWidget& window)> RunPostponed;
};

class TAnalysisWindows {
public:
    explicit TAnalysisWindows(std::vector<TAnalysisEntry> entries = {});
    TAnalysisWindows(const TAnalysisWindows&) = delete;
    TAnalysisWindows& operator=(const TAnalysisWindows&) = delete;

    // The program's six windows over the program's host, with their units and file slots;
    // no window is built yet.
    static std::vector<TAnalysisEntry> ProgramEntries(TProgram& program);
    // The units' create functions, what the efficacy and secondary units ask of the
    // oscilloscope, and the host's main window.
    void ConnectUnits(TProgram& program);

    // Puts an entry in place of the one of its panel.
    void Set(TAnalysisEntry entry);
    const TAnalysisEntry* Entry(int panel) const;

    // Fills CreatePanelWindow, PanelWindowExists, PanelUnit, KeyDown, UpdateCopySelectMenu and
    // CopySelection (a handler already there keeps the panels without an entry) and
    // RunPostponedSpectrum.
    void ConnectHooks(TMainFormHooks& hooks);
    // The window the created windows dock into.
    void SetForm(TfmMain* form) { form_ = form; }

    // Creates the panel's window once and docks it; false when there is none.
    bool CreateWindow(int panel);
    QWidget* Window(int panel) const;

    // The data-file writer's and reader's tables. The reader's treats every window with a
    // block as present, so the unit's pending flag is set with the block whether or not
    // its window exists; the window's apply runs only when it does.
    const TWindowFileTable& WriterTable() const { return writer_; }
    TWindowFileTable& ReaderTable() { return reader_; }
    // The block a slot's window applies.
    TWindowPending& Pending(TWindowSlot slot) { return pending_[static_cast<std::size_t>(slot)]; }

private:
    void BuildFileTables();
    void SetHeaderHook(std::size_t slot);
    const TAnalysisEntry* EntryOfSlot(std::size_t slot) const;

    std::vector<TAnalysisEntry> entries_;
    std::array<QPointer<QWidget>, kDockPanelCount> windows_{};
    TfmMain* form_ = nullptr;
    TWindowFileTable writer_;
    TWindowFileTable reader_;
    std::array<TWindowPending, kWindowSlots> pending_{};
};

}  // namespace vx
