// The result panel of the analysis windows: the caption, the buttons Clear, Copy, Save and
// Close, and the owner-drawn list below them. Copy and Save act on the shown lines; Clear
// and Close call the window back, which owns the lines and the panel's button. Save offers
// the open data file's name (or "Безымянный") with ".txt" in the remembered folder, until a
// chosen name takes its place, and remembers the chosen folder.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "analyses/common/OscSnapshot.h"

class QLabel;

namespace vx {

class TResultListView;
class TSpeedButton;

// The save dialog's filter of the result list.
inline constexpr const char* kResultSaveFilter = "Текстовые файлы (*.txt)|*.txt|Все файлы|*.*";

class TResultGroup final : public QWidget {
    Q_OBJECT
public:
    struct TEnv {
        // The save dialog, given the folder and the offered name: the chosen path, empty
        // when cancelled. None: the file dialog with kResultSaveFilter.
        std::function<std::string(const std::string& folder, const std::string& name)> SaveDialog;
        // The open data file's path, empty when none.
        std::function<std::string()> DataFile;
        // The remembered folder (the window's option; empty: DefaultFolder), updated by a save.
        std::string* Folder = nullptr;
        std::string DefaultFolder;
        // A failed write's message. None: an error box captioned with the window's title.
        std::function<void(const std::string& text)> Error;
    };

    explicit TResultGroup(TEnv env, QWidget* parent = nullptr);

    TResultListView* List() const { return lbResult; }
    // The window's part of Clear (empty its lines) and of Close (release its button).
    std::function<void()> OnClear, OnClose;
    // The Save button: true when the lines were written.
    bool Save();
    // The name the dialog holds after a save (empty before the first).
    const std::string& ChosenName() const { return chosenName_; }

    TSpeedButton *btResultClear = nullptr, *btResultCopy = nullptr, *btResultSave = nullptr,
                 *btResultClose = nullptr;
    QLabel* lbCaption = nullptr;

private:
    TEnv env_;
    TResultListView* lbResult = nullptr;
    std::string chosenName_;
};

// A window's panel: its dialog hook, the snapshot's data file, its folder option (empty:
// "Report/" in the program folder, which ends with '/').
TResultGroup::TEnv ResultGroupEnv(std::function<bool(TOscSnapshot& s)> snapshot,
                                  decltype(TResultGroup::TEnv::SaveDialog) dialog,
                                  std::string* folder, const std::string& programFolder);

// "Text (*.a)|*.a|All|*.*" as Qt's ";;" list.
QString QtFileFilter(const std::string& filter);

}  // namespace vx
