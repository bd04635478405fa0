// The reference picture of the oscilloscope (tab "E"): a picture box over the chart that the
// user compares the signal with, and the tab's controls that drive it. The box and the
// controls stay in step both ways; the rules are plain functions below the class.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QSlider;
class QSpinBox;
class QToolButton;
class QWidget;

namespace vx {

class IniFile;
class TImgBoxToolEx;
class TPopupMenu;
class TOscPanelWindow;

// Who changed a control of the tab (ChangeImgEtalon).
enum class TEtalonSender { RefPoint, Smooth, Spin, Track };

// What the reference tab needs of the parts of the window other developers build.
struct TOscEtalonHooks {
    // Shows or hides the channel-like controls of tab "E" (range knob, inversion,
    // calculation button, sensor item).
    std::function<void(bool visible)> ShowChannelControls;
    // Repaints the channel tabs (the "E" tab is painted as shown while the box is visible).
    std::function<void()> RepaintTabs;
    // The main configuration object (section "EtalonImg" of the creation dialog).
    std::function<IniFile*()> Ini;
    // The program's reference folder, where the dialogs start before a picture was opened.
    std::function<std::string()> DefaultFolder;
    // A box that holds up the caller; empty: a critical message box over the window.
    std::function<void(const std::string& caption, const std::string& text)> ErrorBox;
    // Runs the creation dialog modally; empty: the dialog's own exec.
    std::function<void(QWidget& dialog)> ExecDialog;
};

class TOscEtalon final : public QObject {
    Q_OBJECT
public:
    explicit TOscEtalon(TOscPanelWindow& window, TOscEtalonHooks hooks = {});
    ~TOscEtalon() override;

    // The picture box on chMain; invisible at start.
    TImgBoxToolEx* ibtxEtalon = nullptr;

    // ---- Controls of tab "E" (in Panel) ----
    QWidget* Panel() const { return panel_; }
    QToolButton* btOnOffEtalon = nullptr;
    QToolButton* btOpenEtalon = nullptr;
    QCheckBox* cbRefPointEtalon = nullptr;
    QCheckBox* cbSmoothEtalon = nullptr;
    QLabel* imTransparencyEtalon = nullptr;
    QSpinBox* seTransparencyEtalon = nullptr;
    QSlider* tbTransparencyEtalon = nullptr;
    QToolButton* btPrevEtalon = nullptr;
    QToolButton* btNextEtalon = nullptr;
    QToolButton* btScreenEtalon = nullptr;
    TPopupMenu& EtalonFileList() { return *pmEtalonFileList_; }

    TOscEtalonHooks Hooks;

    // ---- Handlers ----
    // The on/off button: down shows the box, a quarter of the chart, centred, and turns the
    // tab into the picture tab; up hides the box.
    void OnOffEtalon();
    // Alt+0: the on/off button pressed or released as by a click.
    void ToggleOnOff();
    void OpenEtalon();
    void PrevEtalon();
    void NextEtalon();
    // The box reported a change: the controls follow it.
    void ChangeImgBox();
    // A control changed: the box follows the controls.
    void ChangeImgEtalon(TEtalonSender sender);
    // The box's recent list changed: the open button's arrow, hint and menu follow.
    void ChangeImgRecentlyt();
    // The plot as it is now becomes the picture (not saved to a file).
    void ScreenToEtalon();
    // The reference picture dialog for the selection, refused when the selection reaches
    // outside the shown time range.
    void SelectToEtalon();
    // The hints the language sets.
    void UpdateLanguageTexts();

private:
    void BuildControls();
    void Wire();
    void ShowPictureControls();
    void ShowErrorBox(const std::string& caption, const std::string& text);

    TOscPanelWindow& window_;
    QWidget* panel_ = nullptr;
    QToolButton* btOpenArrow_ = nullptr;
    std::unique_ptr<TPopupMenu> pmEtalonFileList_;
    bool syncing_ = false;
};

// ---- Rules ----

// Where a box of that size is centred in the chart (division toward zero).
int EtalonCentredOffset(int chartSize, int boxSize);

// The transparency of the two controls after one of them changed: the other takes its value.
struct TEtalonTransparency {
    int Spin = 0;
    int Track = 0;
};
TEtalonTransparency SyncTransparency(TEtalonTransparency now, TEtalonSender sender);

// The selection lies in the shown time range (both ends inside, the ends included).
bool SelectionInView(double selMin, double selMax, double axisMin, double axisMax);

// The open button without recent files: no arrow, this hint; with them the other one.
std::string EtalonOpenHint(bool haveRecent);

inline constexpr const char* kEtalonCreateCaption = "Создание изображения эталона";
inline constexpr const char* kEtalonOutsideText =
    "Не удалось выполнить создание изображения эталона.\r\nОдна из границ выделенного участка "
    "сигнала находится за пределами рабочего экрана.\r\nПожалуйста, переместите границы "
    "выделенного участка, так что бы обе границы были в пределах рабочего экрана.";

}  // namespace vx
