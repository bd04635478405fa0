// The car-parameter bar: seven small panels right of the menu bar (fuel and displacement,
// firing order and trigger cylinder, spark angle, three speeds, tooth pattern), a
// drop-down button whose menu hides and shows panels, and two scroll buttons when the
// strip does not fit. The widget is pnMenuTool; its layout is LayoutCarBar.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/CarBarModel.h"
#include "platform/IniFile.h"
#include "toolkit/Menus.h"

class QToolButton;
class QLabel;

namespace vx {

class TFramedComboBox;
class TSpinEdit;
class TMenuPainterEx;

class TCarBar final : public QWidget {
    Q_OBJECT
public:
    // optionsFolder: where CylinderOrder.txt and CpsConfig.txt may lie (trailing '/').
    TCarBar(QWidget* parent, const std::string& optionsFolder);
    ~TCarBar() override;

    // ChangeCarPrm: a control changed (nullptr: all values, after a load). Not called
    // while loading.
    std::function<void(QObject* changed)> OnChanged;
    // Errors of the set-up (a list file that could not be read).
    std::string SetupError;

    TCarBarValues Values() const;
    // LoadCarBar / SaveCarBar, section CarPrm; the load announces all values once.
    void LoadCarBar(const IniFile& ini);
    void SaveCarBar(IniFile& ini) const;
    // The texts of the firing-order and tooth-pattern lists.
    std::vector<std::string> CylinderOrderItems() const;
    std::vector<std::string> CpsItems() const;

    int FirstCarPanel() const { return first_; }
    const TCarBarLayout& Layout() const { return layout_; }
    void LayoutCarBar();
    void ScrollLeft();
    void ScrollRight();
    void TogglePanel(int index);
    TPopupMenu& PanelMenu() { return *pmCarPrm_; }
    // Hint of each panel's glyph: the hint of its edit (language texts).
    void ApplyTexts();

    QWidget* pnCarPrm = nullptr;
    QWidget* pnCarPrmTool = nullptr;
    QToolButton* btCarPrm = nullptr;
    QToolButton* btCarPrmLeft = nullptr;
    QToolButton* btCarPrmRight = nullptr;
    std::array<QWidget*, kCarPanelCount> CarPanels{};
    QToolButton* btEngineGas = nullptr;
    QToolButton* btEngineDiesel = nullptr;
    TSpinEdit* seEngineVh = nullptr;
    TFramedComboBox* cbCylinderOrder = nullptr;
    TSpinEdit* seCylinderTrigger = nullptr;
    TSpinEdit* seSparkAngle = nullptr;
    TSpinEdit* seRpmStr = nullptr;
    TSpinEdit* seRpmIdle = nullptr;
    TSpinEdit* seRpmWork = nullptr;
    TFramedComboBox* cbCps = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Changed(QObject* sender);
    void CylinderOrderChanged();
    void CpsChanged();
    void OpenPanelMenu();

    std::array<QLabel*, kCarPanelCount> glyphs_{};
    std::unique_ptr<TPopupMenu> pmCarPrm_;
    std::unique_ptr<TMenuPainterEx> painter_;
    TCarBarLayout layout_;
    int first_ = 0;
    bool loading_ = false;
};

}  // namespace vx
