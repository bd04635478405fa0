// The settings dialog "Настройка": five pages over settings that belong to other units (the
// main window, the oscilloscope, the analyses) and over one chart with its tools. The
// widgets only mirror the control states of TOptionsGroups (OptionsGroups.h), where the
// load, store and default rules live; OK stores, applies the chart part and broadcasts
// code 7. TOptionsFormUnit creates the dialog on first use and receives the broadcast.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/OptionsGroups.h"

class QAbstractButton;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace vx {

class TColorEdit;
struct TSettingRow;
class TFramedComboBox;

// The dialog's client size: what its pages and buttons need, but never taller than the
// screen holds (an empty room leaves it alone); the view page scrolls what is then short.
// The width stays what the pages need: every screen the program runs on is wider.
inline QSize FitOptionsToScreen(QSize need, QSize room) {
    if (room.isEmpty()) return need;
    return {need.width(), std::min(need.height(), room.height())};
}

// Where a window's frame goes so that all of it lies in the screen's free area: moved up
// and left by what lies past the area's bottom and right edges, never above or left of the
// area's corner (a frame larger than the area keeps its top left corner in it).
inline QPoint KeepFrameOnScreen(QRect frame, QRect area) {
    if (area.isEmpty()) return frame.topLeft();
    QPoint at = frame.topLeft();
    if (frame.right() > area.right()) at.rx() -= frame.right() - area.right();
    if (frame.bottom() > area.bottom()) at.ry() -= frame.bottom() - area.bottom();
    return {std::max(at.x(), area.left()), std::max(at.y(), area.top())};
}

class TfmOptions final : public QDialog {
public:
    TfmOptions(TOptionsTargets* targets, QWidget* parent = nullptr);
    ~TfmOptions() override;

    // Steps of ShowOptions up to the modal loop: lists, page, working copy, preselection,
    // load. Context given: copied into Context first; else Context as the caller set it.
    void Prepare(int pageIndex, const TOptionsContext* context = nullptr);
    // Prepare, then the modal loop; the modal result.
    int ShowOptions(int pageIndex, const TOptionsContext* context = nullptr);

    TOptionsContext Context;
    TOptionsGroups& Groups() { return groups_; }

    // ---- Hooks ----
    // The broadcast of the options-applied code.
    std::function<void(std::uint8_t code)> Broadcast;
    // The program's language name.
    std::function<std::string()> LanguageName;
    // The oscilloscope's menu of typical angles at a screen point; the chosen angle, or a
    // negative value when none was chosen. Unset: no menu.
    std::function<int(QPoint screen)> PickTypicalAngle;
    // The Default question; true for Yes. Unset: a message box.
    std::function<bool()> AskDefault;

    // ---- Operations ----
    void ApplyLanguageTexts();
    void UpdateRpmTexts();
    void ApplyViewMode();
    bool ExtendedView() const { return extended_; }
    void SetExtendedView(bool on);
    // The dialog's own hint display.
    void ApplyHint(bool show);
    void OkClick();
    void DefaultClick();
    // Sets the control and each child; a child panel alike only when recursive.
    static void EnablePanelTree(QWidget* control, bool enabled, bool recursive);

    // ---- For tests and the pages ----
    QWidget* Control(const std::string& name) const;
    QTabWidget* Pages() const { return pages_; }
    QListWidget* AxisList() const { return axisList_; }
    QListWidget* BoxList() const { return boxList_; }
    QWidget* CylinderStrip() const { return strip_; }
    QWidget* ValveDiagram() const { return diagram_; }
    TFramedComboBox* OrderCombo() const { return orderCombo_; }
    QPushButton* OkButton() const { return btOk_; }
    QPushButton* CancelButton() const { return btCancel_; }
    QPushButton* DefaultButton() const { return btDefault_; }
    QPushButton* ViewModeButton() const { return btViewMode_; }
    const std::string& AppliedLanguage() const { return appliedLanguage_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    // Page building (OptionsForm.cpp, OptionsFormView.cpp, OptionsFormRuler.cpp).
    QWidget* BuildSection(std::uint8_t group, const char* section, int columns = 1);
    QWidget* BuildGeneralPage();
    QWidget* BuildOscPage();
    QWidget* BuildAnalyzePage();
    QWidget* BuildViewPage();
    QWidget* BuildRulerPage();
    QWidget* BuildAxisPanel();
    QWidget* BuildBoxPanel();
    void AddCheck(QWidget* parent, const std::string& name, const char* caption);
    void AddRadioPair(QWidget* parent, const std::string& zero, const char* zeroCaption,
                      const std::string& one, const char* oneCaption);
    QWidget* AddRow(const TSettingRow& row);
    void Register(const std::string& name, QWidget* w, QLabel* label = nullptr);

    // Control states <-> widgets.
    void PushControls();
    void PullControl(const std::string& name);
    void ControlChanged(const std::string& name);
    void ChangeRulerAngle();
    void ChangeRulerCylinderOrder(bool fromCombo);
    void AxisListClicked();
    void BoxListClicked();
    void FillAxisListWidget();
    void ScrollToBoxes();
    void FillBoxListWidget();
    void SyncListSelections();
    int OrderTextWidth(const std::string& text) const;
    // The smallest client size that cuts nothing in the current view mode.
    QSize NeededClientSize() const;
    // The client room the dialog's screen leaves inside the window's frame.
    QSize AvailableClientArea() const;
    static int ButtonWidth(const QPushButton* button);
    // The page control and the buttons over the current client area.
    void PlaceClient();

    TOptionsGroups groups_;
    TOptionsTargets* targets_;
    std::map<std::string, QWidget*> controls_;
    std::map<std::string, QLabel*> labels_;
    std::map<std::string, TColorEdit*> colorEdits_;
    QTabWidget* pages_ = nullptr;
    QListWidget* axisList_ = nullptr;
    QListWidget* boxList_ = nullptr;
    QWidget* boxArea_ = nullptr;
    QWidget* dcBar_ = nullptr;
    QWidget* strip_ = nullptr;
    QWidget* diagram_ = nullptr;
    TFramedComboBox* orderCombo_ = nullptr;
    QPushButton* btOk_ = nullptr;
    QPushButton* btCancel_ = nullptr;
    QPushButton* btDefault_ = nullptr;
    QPushButton* btViewMode_ = nullptr;
    bool extended_ = false;
    int appliedViewMode_ = -1;  // the mode the size was last set for
    bool syncing_ = false;
    std::string appliedLanguage_;
    bool languageApplied_ = false;
};

// The unit of the dialog: created on first use, kept for the run.
class TOptionsFormUnit {
public:
    TOptionsTargets Targets;
    std::function<void(std::uint8_t code)> Broadcast;
    std::function<std::string()> LanguageName;
    // Handed to the dialog when it is made (TfmOptions::PickTypicalAngle).
    std::function<int(QPoint screen)> PickTypicalAngle;
    // The chart context of the openers that name only a page (the main menu): the
    // oscilloscope's chart and its tools. Unset: the context set before.
    std::function<TOptionsContext()> ChartContext;
    bool SettingsLoaded = false;

    // True when the dialog exists afterwards.
    bool CreateOptionsForm();
    TfmOptions* Form() const { return form_.get(); }
    // 6: the hint switch, and the settings count as loaded; 7: the hint switch; 12: the
    // language texts; everything else (9 and 13 included) does nothing.
    void Notify(std::uint8_t code);
    // Opens the dialog on a page with ChartContext's context (else the one set before).
    int ShowOptions(int page);

private:
    std::unique_ptr<TfmOptions> form_;
};

}  // namespace vx
