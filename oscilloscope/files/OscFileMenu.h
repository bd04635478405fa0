// The oscilloscope's file commands: a new empty signal, saving the whole record or a
// stretch as a data file, exporting it as a picture or table, the quick save and the
// save after a stop. The window holds one; the main window's File menu and the window's
// own buttons call it. Opening a file belongs to the reader (OpenClick).
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "app/CloseQuery.h"
#include "oscilloscope/files/OscFileWriter.h"

class QHBoxLayout;
class QToolButton;

namespace vx {

class TOscFilesWindow;

inline constexpr const char* kUntitled = "Безымянный";
inline constexpr const char* kWriteErrorCaption = "Ошибка записи";
inline constexpr const char* kNoDataText = "Нет данных для сохранения.";
inline constexpr const char* kOlderFileText =
    "Сохранение данных открытых из файла формата Vextor 1…3 (*.vx) не поддерживается.";
inline constexpr const char* kSaveFilter =
    "Данные о сигнале (*.vx4)|*.vx4|Растровые рисунки (*.png)|*.png|Растровые рисунки "
    "(*.bmp)|*.bmp|Векторные рисунки (*.emf)|*.emf|Текстовые файлы (*.txt)|*.txt|Звуковые "
    "файлы (*.wav)|*.wav|64-бит doubles (*.dbl)|*.dbl|Microsoft Excel (*.xls)|*.xls";

// Filter indices of the save dialog (1-based).
enum TSaveFilter : int {
    sfData = 1,
    sfPng,
    sfBmp,
    sfEmf,
    sfText,
    sfWav,
    sfDoubles,
    sfXls,
};

// The extension of a filter ("vx4" ...); empty for an index out of range.
std::string FilterExtension(int filterIndex);
// The name as the save dialog returns it: the filter's extension added to a name
// without one.
std::string WithFilterExtension(const std::string& file, int filterIndex);
// The quick save's file: <folder>Data/<title> yy.mm.dd hh-nn-ss.vx4.
std::string QuickSaveFileName(const std::string& programFolder, const std::string& title,
                              const std::tm& now);

struct TSaveDialogState {
    std::string FileName;
    std::string InitialDir;
    std::string DefaultExt = "vx";
    int FilterIndex = sfData;
};

struct TOscFileMenuHooks {
    std::function<void(const std::string& caption, const std::string& text)> ErrorBox;
    // The main caption: the program title, " - " and the text.
    std::function<void(const std::string& text)> SetCaption;
    std::function<void(const std::string&path)> AddRecentFile, DeleteRecentFile;
    // Runs the save dialog on the state; false when cancelled. Empty: the desktop's dialog.
    std::function<bool(TSaveDialogState& dialog)> RunSaveDialog;
    std::function<void()> StopRulerPlay;
    // New: the default workspace, the default car and the ruler's reset.
    std::function<void()> LoadDefaultWorkSpace, SelectDefaultCar, ResetRuler;
    // The workspace history's push before a file replaces the signal.
    std::function<void()> PushWorkSpaceHistory;
    // File/Open and the Open button (the reader's).
    std::function<void()> OpenClick;
    std::function<std::tm()> Now;
    std::function<std::string()> ProgramTitle;
    // The program folder, ending with '/'. Empty: the temporary file's folder.
    std::function<std::string()> ProgramFolder;
    // The acquisition threads have all ended.
    std::function<bool()> ThreadsEnded;
    // The questions about unsaved work: the main options, the notes window (its text
    // modified, its Save button) and the box (empty: a warning box over the window).
    std::function<bool()> AskSaveNew, AskSaveRem, NotesModified, SaveNotes;
    std::function<TAnswer(const std::string& text)> Ask;
};

class TOscFileMenu final : public QObject {
    Q_OBJECT
public:
    // buttons: where the window puts the file buttons (nullptr: none).
    TOscFileMenu(TOscFilesWindow& win, std::function<void(std::uint8_t)> broadcast,
                 QHBoxLayout* buttons);
    ~TOscFileMenu() override;

    TOscFileMenuHooks Hooks;
    TOscFileWriter& Writer() { return *writer_; }
    TSaveDialogState sdSave;
    QToolButton *btNew = nullptr, *btOpen = nullptr, *btSave = nullptr, *btSaveSelect = nullptr;
    QToolButton* btSaveAutoStop = nullptr;

    // done(ok) runs when the save has ended (at once when nothing was written).
    void SaveDataFile(const std::string& path, std::uint8_t part,
                      std::function<void(bool)> done = {});
    void ExportChart(const std::string& path, std::uint8_t part, int filterIndex);
    void SaveAs(std::uint8_t part, std::function<void(bool)> done = {});
    void btSaveClick();
    // The Save button with its end: done(ok) once the save has ended; ok only when the
    // signal went into a data file (not for a cancelled dialog, a failure or an export).
    void btSaveClick(std::function<void(bool)> done);
    // The questions about unsaved work before a new signal replaces this one (notes: the
    // notes question too); proceed runs once they let it, after any save they started.
    void AskBeforeNewSignal(bool notes, std::function<void()> proceed);
    TAnswer Ask(const std::string& text);
    void SaveSelectFile();
    // range 0 the selection, 1 the screen; kind 0 picture, 1 vector, 2 text.
    void cscbMainExport(int range, int kind);
    void btNewClick();
    void AutoSaveDataFile();
    // The timer after a stop: true when it has ended (saved or not).
    bool SaveAutoStopTick();
    bool SaveEnabled() const;
    bool SaveSelectEnabled() const;
    // A recorded signal is shown (the bar in data mode and a signal present).
    bool RecordedSignal() const;

    // The buttons' enabled states after a registration or a save changed.
    void UpdateButtons();

private:
    void ErrorBox(const std::string& text);
    std::string ProgramFolder() const;

    TOscFilesWindow& win_;
    std::unique_ptr<TOscFileWriter> writer_;
};

}  // namespace vx
