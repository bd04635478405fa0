/*
 * Runs the oscilloscope's save, export and new-signal commands from the buttons, the chart's popup
 * menu and direct calls. The interactive saves set a filter in sdSave and meet in SaveAs, which
 * runs the dialog and then branches by the chosen filter: data goes to SaveDataFile and on to the
 * writer, whose end arrives through a callback, while pictures and tables are made at once by
 * ExportChart. The save after a stop skips the dialog. SaveEnabled, false during a registration or
 * while the writer is busy, gates the interactive commands, and UpdateButtons must follow each
 * change of that state.
 */
#include "oscilloscope/files/OscFileMenu.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "app/MainConfig.h"
#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/files/OscFilesWindow.h"
#include "oscilloscope/files/OscSaveQuestions.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "oscilloscope/signal/OscControls.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"
#include "platform/Log.h"
#include "toolkit/Metafile.h"

namespace vx {

namespace {

// Indexed by the save filter minus one, so the order must match both TSaveFilter and the pairs in
// kSaveFilter.
constexpr std::array<const char*, 8> kExtensions = {"vx4", "png", "bmp", "emf",
                                                    "txt", "wav", "dbl", "xls"};

// Replaces the first "%s" only and does not scan the inserted text, so a path that itself contains
// "%s" comes through unchanged.
std::string Format(const char* pattern, const std::string& a) {
    std::string s(pattern);
    if (const std::size_t at = s.find("%s"); at != std::string::npos) s.replace(at, 2, a);
    return s;
}

std::string BaseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

QToolButton* FileButton(QHBoxLayout* into, const char* name, const char* text, const char* hint,
                        bool checkable = false) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setCheckable(checkable);
    if (into != nullptr) into->addWidget(b);
    return b;
}

// The desktop's save dialog over the filter list.
bool DesktopSaveDialog(QWidget* parent, TSaveDialogState& d) {
    const QStringList parts = QString::fromUtf8(kSaveFilter).split('|');
    QStringList filters;
    // The text alternates label and pattern. Only the labels are taken, because Qt reads the
    // pattern from the parentheses inside each label.
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[d.FilterIndex - 1]);
    dialog.setDirectory(QString::fromStdString(d.InitialDir));
    dialog.selectFile(QString::fromStdString(d.FileName));
    // Returns before d is written to, so a cancelled dialog leaves the state as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // Back to the 1-based index; a filter that isn't in the list gives -1 + 1 = 0, for which
    // FilterExtension returns an empty text.
    d.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    d.FileName = dialog.selectedFiles().front().toStdString();
    return true;
}

}  // namespace

std::string FilterExtension(int filterIndex) {
    if (filterIndex < 1 || filterIndex > static_cast<int>(kExtensions.size())) return {};
    return kExtensions[static_cast<std::size_t>(filterIndex - 1)];
}

std::string WithFilterExtension(const std::string& file, int filterIndex) {
    const std::string ext = FilterExtension(filterIndex);
    // With filter 2, "run" becomes "run.png", while "run.txt" keeps the extension it has.
    if (ext.empty() || file.empty() || std::filesystem::path(file).has_extension()) return file;
    return file + "." + ext;
}

std::string QuickSaveFileName(const std::string& programFolder, const std::string& title,
                              const std::tm& now) {
    char stamp[32];
    // tm_year counts from 1900 and tm_mon from 0, so a tm_year of 124 prints as 24 and a tm_mon of
    // 0 as 01. The time uses dashes since a colon isn't allowed in Windows file names.
    std::snprintf(stamp, sizeof stamp, " %02d.%02d.%02d %02d-%02d-%02d", (now.tm_year + 1900) % 100,
                  now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    return programFolder + "Data/" + title + stamp + ".vx4";
}

TOscFileMenu::TOscFileMenu(TOscFilesWindow& win, std::function<void(std::uint8_t)> broadcast,
                           QHBoxLayout* buttons)
    : win_(win), writer_(std::make_unique<TOscFileWriter>(win, std::move(broadcast))) {
    btNew = FileButton(buttons, "btNew", "Новый", "Новый сигнал (F2)");
    btOpen = FileButton(buttons, "btOpen", "Открыть", "Открыть файл с данными о сигнале (F3)");
    btSave = FileButton(buttons, "btSave", "Сохранить", "Сохранить в файле данные о сигнале (F4)");
    btSaveSelect = FileButton(buttons, "btSaveSelect", "Участок",
                              "Сохранить в файле данные о выделенном участке сигнала");
    btSaveAutoStop = FileButton(buttons, "btSaveAutoStop", "Авто",
                                "Сохранять сигнал автоматически после остановки", true);
    // The buttons belong to the tool bar that holds their row, else to the window.
    QWidget* owner = buttons != nullptr && buttons->parentWidget() != nullptr
                         ? buttons->parentWidget()
                         : &win.Owner();
    // A layout gives its widgets a parent only when it sits on a widget itself. Buttons without a
    // row, or in a row not yet placed, get their owner here, which then also deletes them.
    for (QToolButton* b : {btNew, btOpen, btSave, btSaveSelect, btSaveAutoStop})
        if (b->parentWidget() != owner) b->setParent(owner);
    connect(btNew, &QToolButton::clicked, this, [this] { btNewClick(); });
    connect(btOpen, &QToolButton::clicked, this, [this] {
        // The hook is looked up at the click, so it may be set after this object is built.
        if (Hooks.OpenClick) Hooks.OpenClick();
    });
    connect(btSave, &QToolButton::clicked, this, [this] { btSaveClick(); });
    connect(btSaveSelect, &QToolButton::clicked, this, [this] { SaveSelectFile(); });
    cscb::TBarMenuCommands& commands = win_.Bar().PopupCommands();
    commands.OnSaveSelect = [this](TChartScrollControlBar*) { SaveSelectFile(); };
    // The oscilloscope prints nothing: its menu offers no print item (nor Shift+Ctrl+P).
    commands.VisiblePopupMenu.Exclude(cscb::pmPrintSelect);
    commands.OnExport = [this](TChartScrollControlBar*, cscb::TExportRange range,
                               cscb::TExportType type) {
        cscbMainExport(static_cast<int>(range), static_cast<int>(type));
    };
    // Hooks is still empty during construction, so this first folder is the temporary file's; a
    // ProgramFolder hook set later does not change it.
    sdSave.InitialDir = ProgramFolder();
    UpdateButtons();
}

TOscFileMenu::~TOscFileMenu() = default;

void TOscFileMenu::ErrorBox(const std::string& text) {
    if (Hooks.ErrorBox) Hooks.ErrorBox(kWriteErrorCaption, text);
}

std::string TOscFileMenu::ProgramFolder() const {
    if (Hooks.ProgramFolder) return Hooks.ProgramFolder();
    const std::filesystem::path temp(win_.State().TempFileName);
    // The '/' is added because callers append "Data/" directly. A temporary name without a folder
    // gives an empty text, and the paths built on it are then relative to the working directory.
    return temp.has_parent_path() ? temp.parent_path().string() + "/" : std::string();
}

bool TOscFileMenu::RecordedSignal() const {
    return win_.Bar().Model().DataMode && win_.State().CurSignalMode != TSignalMode::None;
}

bool TOscFileMenu::SaveEnabled() const {
    return !win_.State().RegRunning && !writer_->Busy();
}

bool TOscFileMenu::SaveSelectEnabled() const {
    // The selection comes from the writer's hook, which may be unset; that counts as no selection.
    const auto& sel = writer_->Hooks.Selection;
    return SaveEnabled() && sel && sel().has_value();
}

void TOscFileMenu::UpdateButtons() {
    const bool on = SaveEnabled();
    // btSaveAutoStop is left out on purpose of its use: it is a setting read after the stop, so it
    // stays switchable during a registration.
    for (QToolButton* b : {btNew, btOpen, btSave}) b->setEnabled(on);
    btSaveSelect->setEnabled(SaveSelectEnabled());
}

// A refused path shows the error box and calls done(false) before this returns; otherwise done
// waits for the writer's callback.
void TOscFileMenu::SaveDataFile(const std::string& path, std::uint8_t part,
                                std::function<void(bool)> done) {
    if (Hooks.StopRulerPlay) Hooks.StopRulerPlay();
    TOscState& st = win_.State();
    const auto fail = [&](const std::string& text) {
        ErrorBox(text);
        if (done) done(false);
    };
    // Refused for whole saves and stretches alike.
    if (SameFile(path, st.TempFileName))
        return fail(Format(
            "Не возможно произвести запись данных в текущий временный файл:\r\n%s\r\nПожалуйста, "
            "сохраните файл под другим именем или в другой папке.",
            path));
    // The target counts as the source when either the frame's open descriptor or the remembered
    // path matches it; each check can catch a file the other doesn't.
    const bool intoSource =
        DescriptorIsFile(st.AdcPrmFrame.Place.File, path) || SameFile(path, st.DataFileName);
    // Only a stretch is refused here: a whole save may name its own source file, and in Osc mode
    // the check does not apply.
    if (part != kSaveWhole && st.CurSignalMode != TSignalMode::Osc && intoSource)
        return fail(Format(
            "Не возможно произвести запись участка сигнала в текущий открытый файл "
            "данных:\r\n%s\r\nПожалуйста, сохраните файл под другим именем или в другой папке.",
            path));
    // The writer may finish after the window is gone. The callback tests this pointer before it
    // touches any member, and in that case done isn't called either.
    QPointer<QWidget> alive(&win_.Owner());
    writer_->WriteDataFile(path, part, [this, alive, path, part, done](bool ok) {
        if (!alive) return;
        TOscState& s = win_.State();
        if (ok) {
            if (part == kSaveWhole) {
                if (Hooks.SetCaption) Hooks.SetCaption(BaseName(path));
                if (Hooks.AddRecentFile) Hooks.AddRecentFile(path);
            }
            s.SignalUnsaved = false;
        } else if (writer_->WriteFailed) {
            // A save that ends with ok false but without WriteFailed shows no box; only done
            // learns of it.
            ErrorBox(writer_->WriteErrorText);
            if (part == kSaveWhole && Hooks.DeleteRecentFile) Hooks.DeleteRecentFile(path);
            // If no signal is left after the failure, the window is cleared so that it doesn't go
            // on showing the old one.
            if (s.CurSignalMode == TSignalMode::None) win_.ClearData(true);
        }
        UpdateButtons();
        if (done) done(ok);
    });
    // Greys the buttons while the writer is busy; the callback's own call enables them again.
    UpdateButtons();
}

// Exports what the chart draws: the wanted stretch is brought into view, drawn or written, and the
// earlier view is put back. Everything runs before the method returns, unlike a data file save.
void TOscFileMenu::ExportChart(const std::string& path, std::uint8_t part, int filterIndex) {
    if (Hooks.StopRulerPlay) Hooks.StopRulerPlay();
    TScrollBarModel& bar = win_.Bar().Model();
    TChart& chart = win_.Chart();
    // The whole record is the starting range, and it also stays in force when a selection is asked
    // for but there is none.
    double x0 = bar.DataMin, x1 = bar.DataMax;
    if (part == kSaveSelection) {
        const auto& sel = writer_->Hooks.Selection;
        if (const auto r = sel ? sel() : std::nullopt) std::tie(x0, x1) = *r;
    } else if (part == kSaveScreen) {
        x0 = chart.BottomAxis()->Minimum();
        x1 = chart.BottomAxis()->Maximum();
    }
    bool ok = true;
    std::string cause;
    // An exception must not leave early, or RestoreRange would be skipped and the chart would stay
    // on the exported stretch.
    try {
        bar.ShowRange(x0, x1);
        TSeriesList list;
        GetActiveSeries(chart, {}, list);
        const std::string& axis = bar.AxisName();
        TExportStatus r;
        switch (filterIndex) {
            case sfPng:
                r = SaveChartAsPng(path, chart, TColorReduction::Quantize, 4, 0);
                break;
            case sfBmp: {
                // A chart without a size yet would give a bitmap of 0 pixels; at least 1 by 1 is
                // drawn.
                TBitmap bmp(std::max(1, chart.width()), std::max(1, chart.height()), clWhite);
                chart.Draw(bmp.Canvas(), bmp.BoundsRect());
                bmp.Canvas().Backend().Flush();
                r.Ok = bmp.SaveToFile(path);
                break;
            }
            case sfEmf: {
                TRecordingCanvas rec(std::max(1, chart.width()), std::max(1, chart.height()));
                // A recording holds only what is drawn into it, so the white background has to be
                // recorded first; the bitmap above gets its own from the constructor.
                rec.Brush = {clWhite, bsSolid};
                rec.FillRect({0, 0, rec.Width(), rec.Height()});
                chart.Draw(rec, {0, 0, rec.Width(), rec.Height()});
                r.Ok = SaveEmfFile(rec, path);
                break;
            }
            case sfText:
                r = SaveSeriesAsText(path, list, axis, true, 24, true, x0, x1);
                break;
            case sfWav:
                r = SaveSeriesAsWav(path, list, x0, x1);
                break;
            case sfDoubles:
                r = SaveSeriesRaw(path, list, axis, true, x0, x1);
                break;
            case sfXls:
                r = SaveSeriesAsXls(path, list, axis, true, x0, x1);
                break;
            // Also reached with index 0, when the dialog's filter wasn't recognised; it is
            // reported like a failed write.
            default:
                r.Ok = false;
                break;
        }
        ok = r.Ok;
        cause = r.Message;
    } catch (...) {
        ok = false;
    }
    bar.RestoreRange();
    if (!ok) {
        // The log gets the exporter's message when there is one; the user sees just the general
        // text for the path.
        LogFileError("write", path, cause.empty() ? std::string("not written") : cause);
        ErrorBox(WriteFailedText(path));
    }
}

void TOscFileMenu::SaveAs(std::uint8_t part, std::function<void(bool)> done) {
    if (Hooks.StopRulerPlay) Hooks.StopRulerPlay();
    const auto end = [&](bool ok) {
        if (done) done(ok);
    };
    if (sdSave.FileName.empty())
        sdSave.FileName = (std::filesystem::path(sdSave.InitialDir) / kUntitled).string();
    // The last save's extension is dropped so that it can't stick to a new format: after "run.png"
    // the dialog offers "run", and the data filter turns that into "run.vx4".
    sdSave.FileName = std::filesystem::path(sdSave.FileName).replace_extension().string();
    if (!RecordedSignal()) {
        ErrorBox(kNoDataText);
        return end(false);
    }
    if (win_.State().FileOrigin == kOriginOlder) {
        ErrorBox(kOlderFileText);
        return end(false);
    }
    // The dialog works on a copy, so cancelling keeps the earlier filter and folder.
    TSaveDialogState d = sdSave;
    const bool chosen =
        Hooks.RunSaveDialog ? Hooks.RunSaveDialog(d) : DesktopSaveDialog(&win_.Owner(), d);
    if (!chosen || d.FileName.empty()) return end(false);
    d.FileName = WithFilterExtension(d.FileName, d.FilterIndex);
    d.InitialDir = std::filesystem::path(d.FileName).parent_path().string();
    // Stored before the save starts, because the callback made in btSaveClick reads the chosen
    // filter from sdSave.
    sdSave = d;
    if (d.FilterIndex == sfData) {
        // done is moved away here, so end, which refers to it, must not be called on this branch.
        SaveDataFile(d.FileName, part, std::move(done));
    } else {
        ExportChart(d.FileName, part, d.FilterIndex);
        end(true);
    }
}

void TOscFileMenu::btSaveClick() {
    btSaveClick({});
}

void TOscFileMenu::btSaveClick(std::function<void(bool)> done) {
    if (!SaveEnabled()) {
        // The caller is answered even when nothing can be saved; a question chain waiting for done
        // would otherwise never go on.
        if (done) done(false);
        return;
    }
    sdSave.DefaultExt = "vx";
    sdSave.FilterIndex = sfData;
    if (!done) return SaveAs(kSaveWhole);
    SaveAs(kSaveWhole, [this, done = std::move(done)](bool ok) {
        // The dialog may have turned the save into an export: the signal is not saved then.
        done(ok && sdSave.FilterIndex == sfData);
    });
}

TAnswer TOscFileMenu::Ask(const std::string& text) {
    if (Hooks.Ask) return Hooks.Ask(text);
    const std::string title = Hooks.ProgramTitle ? Hooks.ProgramTitle() : std::string(kAppTitle);
    // Cancel is the default button, and closing the box counts as Cancel too, so unsaved work
    // isn't dropped by accident.
    const auto answer = QMessageBox::warning(
        &win_.Owner(), QString::fromStdString(title), QString::fromStdString(text),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    return answer == QMessageBox::Yes  ? TAnswer::Yes
           : answer == QMessageBox::No ? TAnswer::No
                                       : TAnswer::Cancel;
}

// The questions can outlast this call, since a save ends later through its callback. Each function
// therefore holds a guarded pointer to the menu, and once the menu is gone Ask answers Cancel and
// proceed is not run.
void TOscFileMenu::AskBeforeNewSignal(bool notes, std::function<void()> proceed) {
    auto q = std::make_shared<TSaveQuestions>();
    QPointer<TOscFileMenu> self(this);
    // Reads the current values at each call, so a save made between two questions is seen by the
    // next one.
    q->State = [self] {
        TCloseState s;
        if (!self) return s;
        const TOscFileMenuHooks& h = self->Hooks;
        s.AskSaveNew = h.AskSaveNew && h.AskSaveNew();
        s.SignalUnsaved = self->win_.State().SignalUnsaved;
        s.AskSaveRem = h.AskSaveRem && h.AskSaveRem();
        s.NotesModified = h.NotesModified && h.NotesModified();
        s.RecordedSignal = self->RecordedSignal();
        return s;
    };
    q->Ask = [self](const std::string& text) { return self ? self->Ask(text) : TAnswer::Cancel; };
    q->SaveSignal = [self](std::function<void(bool)> done) {
        if (self)
            self->btSaveClick(std::move(done));
        else
            done(false);
    };
    q->SaveNotes = [self] { return self && self->Hooks.SaveNotes && self->Hooks.SaveNotes(); };
    AskSaveQuestions(std::move(q), notes, [self, proceed = std::move(proceed)] {
        if (self && proceed) proceed();
    });
}

void TOscFileMenu::SaveSelectFile() {
    if (!SaveEnabled()) return;
    sdSave.DefaultExt = "vx";
    sdSave.FilterIndex = sfData;
    SaveAs(kSaveSelection);
}

void TOscFileMenu::cscbMainExport(int range, int kind) {
    if (!SaveEnabled()) return;
    // Indexed by kind, so the order is picture, vector, text. The filter is only a preset: the
    // user may pick another in the dialog.
    static constexpr std::array<std::pair<const char*, int>, 3> kinds = {
        {{"png", sfPng}, {"emf", sfEmf}, {"txt", sfText}}};
    if (kind < 0 || kind > 2) return;
    sdSave.DefaultExt = kinds[static_cast<std::size_t>(kind)].first;
    sdSave.FilterIndex = kinds[static_cast<std::size_t>(kind)].second;
    SaveAs(range == 0 ? kSaveSelection : kSaveScreen);
}

void TOscFileMenu::btNewClick() {
    // SaveEnabled is asked as well because the button shows the state of the last UpdateButtons
    // call, and this method can be called without the button.
    if (!btNew->isEnabled() || !SaveEnabled()) return;
    if (win_.Options().DefWorkSpaceNew && Hooks.LoadDefaultWorkSpace) Hooks.LoadDefaultWorkSpace();
    win_.ClearData(true);
    if (Hooks.SelectDefaultCar) Hooks.SelectDefaultCar();
    if (Hooks.ResetRuler) Hooks.ResetRuler();
}

void TOscFileMenu::AutoSaveDataFile() {
    if (!RecordedSignal()) return;
    const std::string folder = ProgramFolder();
    std::error_code e;
    // The error code form doesn't throw, and a folder that already exists is no error.
    std::filesystem::create_directories(folder + "Data", e);
    const std::tm now = Hooks.Now ? Hooks.Now() : [] {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm;
    }();
    const std::string title = Hooks.ProgramTitle ? Hooks.ProgramTitle() : std::string(kAppTitle);
    SaveDataFile(QuickSaveFileName(folder, title, now), kSaveWhole);
}

// Waits for a registration to end fully before the automatic save. It returns false while waiting
// and calls itself again by timer; those later results are dropped, so a caller sees only the
// first.
bool TOscFileMenu::SaveAutoStopTick() {
    const TOscState& st = win_.State();
    const bool ended = !st.RegRunning && (!Hooks.ThreadsEnded || Hooks.ThreadsEnded());
    // Tested before the wait, so a new run also ends a chain of retries.
    if (win_.Controls().Run || win_.Controls().RunSingle) return true;  // a new run: no save
    if (!ended) {
        // The threads are still ending: look again shortly.
        QTimer::singleShot(kSaveAutoStopMs, this, [this] { SaveAutoStopTick(); });
        return false;
    }
    // The button is read at this point, so switching it while the threads are ending still counts.
    if (btSaveAutoStop->isChecked()) AutoSaveDataFile();
    return true;
}

}  // namespace vx
