// The window-selection dialog of a workspace save: one check per docking panel; the
// caller sets its texts and which entries may change.
#pragma once

#include <QDialog>
#include <array>

#include "app/MainStartup.h"

class QListWidget;
class QPushButton;

namespace vx {

class TSelectWindowDialog final : public QDialog {
public:
    explicit TSelectWindowDialog(QWidget* owner);

    QListWidget* clList;
    QPushButton* btOk;
    QPushButton* btCancel;

    // The workspace save's texts and list: one entry per panel with its caption, checked
    // from windows, changeable only for the analysis windows.
    void Setup(const std::array<bool, kDockPanelCount>& windows);
    std::array<bool, kDockPanelCount> Checked() const;
};

// Runs the dialog; false (windows untouched) when cancelled.
bool SelectWorkspaceWindows(QWidget* owner, std::array<bool, kDockPanelCount>& windows);

}  // namespace vx
