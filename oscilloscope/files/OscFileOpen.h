// The File menu's Open: the open dialog, then the file read off the GUI thread (a
// progress box with Cancel when it takes a while) and applied by the reader; the main
// window learns of the result through hooks (caption, recent files, error box).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/MainOptions.h"

class QWidget;

namespace vx {

class TOscFileReader;

struct TFileOpenHooks {
    std::function<TReadDataFileSet()> ReadDataFileMode;  // empty: the default set
    // The main window's caption: the title, " - " and the text.
    std::function<void(const std::string& text)> SetCaption;
    std::function<void(const std::string&path)> AddRecentFile, DeleteRecentFile;
    std::function<void(const std::string& caption, const std::string& text)> ErrorBox;
    // The questions about unsaved work (with their saves, which may run in the background);
    // proceed runs once they let the open go on, never when the user cancelled or a save
    // failed.
    std::function<void(std::function<void()> proceed)> AskBeforeOpen;
    std::function<void()> StopRulerPlay;
    std::function<void()> PushWorkSpaceHistory;
    // A file was opened: the save dialog's proposal and the workspace name follow it.
    std::function<void(const std::string& path)> Opened;
    // The open dialog; empty result: cancelled. Empty hook: a file dialog of its own.
    std::function<std::string(const QString& filter)> ChooseFile;
};

// "Данные о сигнале" and the extensions of the program's and of foreign files.
QString OpenDialogFilter();

class TOscFileOpen final : public QObject {
    Q_OBJECT
public:
    TOscFileOpen(TOscFileReader& reader, QWidget* dialogParent);
    ~TOscFileOpen() override;

    TFileOpenHooks Hooks;
    // After each open, in the GUI thread: whether the file was shown.
    std::function<void(bool shown)> OnOpened;

    // ask: the questions about unsaved work come first (recent files, the command line).
    void OpenDataFile(const std::string& path, bool ask);
    // File/Open: the questions, the dialog, then OpenDataFile.
    void btOpenClick();
    // The open dialog's folder (the workspace key "OpenDataFileDir").
    std::string& Folder() { return lastFolder_; }
    bool Busy() const { return job_ != nullptr; }
    // Cancels a read under way (its result is dropped).
    void Cancel();

private:
    struct TJob;
    void ChooseAndOpen();
    void Read(const std::string& path);
    void Done(const std::shared_ptr<TJob>& job);

    TOscFileReader& reader_;
    QWidget* parent_;
    std::shared_ptr<TJob> job_;
    std::string lastFolder_;
};

}  // namespace vx
