// The result panel of the analysis windows: the caption, the buttons Clear, Copy, Save and
// Close, and the owner-drawn list below them. Copy and Save act on the shown lines; Clear
// and Close call the window back, which owns the lines and the panel's button. Save offers
// the open data file's name (or "Безымянный") with ".txt" in the remembered folder, until a
// chosen name takes its place, and remembers the chosen folder.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "analyses/common/widgets/AnalysisHost.h"

class QLabel;

namespace vx {

class TResultListView;
class TSpeedButton;

// The save dialog's filter of the result list.
inline constexpr const char* kResultSaveFilter = "Текстовые файлы (*.txt)|*.txt|Все файлы|*.*";

class TResultGroup final : public QWidget {
    Q_OBJECT
public:
    // host: its save dialog (none: the file dialog with kResultSaveFilter), the open data
    // file and the program folder. folder: the remembered folder (the window's option;
    // empty: "Report/" in the program folder), updated by a save.
    TResultGroup(TAnalysisHost& host, std::string* folder, QWidget* parent = nullptr);

    // A failed write's message. None: an error box captioned with the window's title.
    std::function<void(const std::string& text)> OnError;

    TResultListView* List() const { return lbResult; }
    // The window's part of Clear (empty its lines) and of Close (release its button); Clear
    // closes the panel too.
    std::function<void()> OnClear, OnClose;
    // The Save button: true when the lines were written.
    bool Save();
    // The name the dialog holds after a save (empty before the first).
    const std::string& ChosenName() const { return chosenName_; }

    TSpeedButton *btResultClear = nullptr, *btResultCopy = nullptr, *btResultSave = nullptr,
                 *btResultClose = nullptr;
    QLabel* lbCaption = nullptr;

private:
    TAnalysisHost& host_;
    std::string* folder_ = nullptr;
    TResultListView* lbResult = nullptr;
    std::string chosenName_;
};

// "Text (*.a)|*.a|All|*.*" as Qt's ";;" list.
QString QtFileFilter(const std::string& filter);

}  // namespace vx
