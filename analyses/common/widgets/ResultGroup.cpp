/*
 * Builds the result panel, with its buttons above the list, and runs the save dialogue. Copy and
 * Save work on the lines held by the list view, while Clear and Close also tell the window through
 * its callbacks. Save passes its dialog and error display to SaveResultListAs as hooks, then
 * remembers the chosen name and folder for the next save.
 */
#include "analyses/common/widgets/ResultGroup.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QVBoxLayout>

#include "analyses/common/ResultList.h"
#include "analyses/common/widgets/ResultListView.h"
#include "toolkit/SpeedButton.h"

namespace vx {

namespace {

// Without a slash, npos + 1 wraps to 0 and the whole string is returned.
std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

// Takes the parts in pairs of caption and pattern, dropping an unpaired last part. "Text
// (*.a)|*.a|All|*.*" becomes "Text (*.a);;All (*)".
QString QtFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Read as a plain wildcard, "*.*" would miss names without a dot.
        if (patterns == "*.*") patterns = "*";
        out << parts[i].section('(', 0, 0).trimmed() + " (" + patterns + ")";
    }
    return out.join(";;");
}

TResultGroup::TResultGroup(TAnalysisHost& host, std::string* folder, QWidget* parent)
    : QWidget(parent), host_(host), folder_(folder) {
    setObjectName("gbResult");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* buttons = new QHBoxLayout();
    lbCaption = new QLabel(QString::fromUtf8("Результаты анализа"), this);
    buttons->addWidget(lbCaption, 1);
    const auto button = [&](TSpeedButton*& b, const char* name, const char* caption, int width,
                            std::function<void()> click) {
        b = new TSpeedButton(this);
        b->setObjectName(name);
        b->SetCaption(caption);
        b->setFixedSize(width, 20);
        b->OnClick = std::move(click);
        buttons->addWidget(b);
    };
    // An empty list takes no room: cleared, the panel goes as after a run without lines.
    const auto close = [this] {
        hide();
        if (OnClose) OnClose();
    };
    // The window gets both callbacks, OnClear and then OnClose. The list is created further down,
    // which works because lbResult is read through this at the click.
    button(btResultClear, "btResultClear", "Очистить", 70, [this, close] {
        lbResult->Clear();
        if (OnClear) OnClear();
        close();
    });
    button(btResultCopy, "btResultCopy", "Копировать", 80, [this] { lbResult->CopyToClipboard(); });
    button(btResultSave, "btResultSave", "Сохранить", 80, [this] { Save(); });
    button(btResultClose, "btResultClose", "×", 20, close);
    column->addLayout(buttons);
    lbResult = new TResultListView(this);
    lbResult->setObjectName("lbResult");
    column->addWidget(lbResult, 1);
}

bool TResultGroup::Save() {
    std::string folder = folder_ != nullptr ? *folder_ : std::string();
    // "Report/" is appended directly, so ProgramFolder() has to end with a slash.
    if (folder.empty()) folder = host_.ProgramFolder() + "Report/";
    // The folder is created before the dialog opens so that the dialog can start there; it remains
    // after a cancel.
    if (!folder.empty()) QDir().mkpath(QString::fromStdString(folder));
    std::string chosen;
    TResultSaveHooks hooks;
    // The hook writes to the local variable chosen, so it must not be called after Save returns.
    hooks.Dialog = [&](const std::string& offered) {
        // The dialog keeps the name of the last save.
        const std::string name = chosenName_.empty() ? NameOf(offered) : chosenName_;
        // A value from the host replaces the file dialog; nullopt opens it.
        if (std::optional<std::string> own = host_.SaveDialog(folder, name)) {
            chosen = *own;
        } else {
            QFileDialog dialog(this);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setNameFilter(QtFileFilter(kResultSaveFilter));
            dialog.setDefaultSuffix("txt");
            dialog.setDirectory(QString::fromStdString(folder));
            dialog.selectFile(QString::fromStdString(name));
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().front().toStdString();
        }
        return chosen;
    };
    hooks.Error = [this](const std::string& text) {
        if (OnError)
            OnError(text);
        else
            QMessageBox::critical(this, window()->windowTitle(), QString::fromStdString(text));
    };
    TOscSnapshot s;
    const std::string dataFile = host_.Snapshot(s) ? s.DataFileName : std::string();
    const bool written = SaveResultListAs(lbResult->Model(), dataFile, folder, hooks);
    // After a cancel chosen is empty, and the remembered name and folder stay. The test is on the
    // choice, not on written, so a failed write also keeps the new name for the next attempt.
    if (!chosen.empty()) {
        chosenName_ = NameOf(chosen);
        if (folder_ != nullptr) *folder_ = folder;
    }
    return written;
}

}  // namespace vx
