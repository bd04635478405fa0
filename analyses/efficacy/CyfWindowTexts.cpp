// The efficacy window's result panel and its language texts: the hints of the legend, the
// spark-advance menu, the read-outs and the phase controls.
#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfWindow.h"
#include "app/StatPanel.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "platform/Format.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"
#include "toolkit/SpeedButton.h"

namespace vx {

namespace {

// The placeholder takes a shortcut remark with its own leading space, such as " (Ctrl+X)", or an
// empty string, so one text serves panels with and without a menu key.
constexpr const char* kPanelHint =
    "Щелкните по панели для выбора графика в качестве активного%s. Выделить график утолщением "
    "линии - двойной щелчок. Всплывающее меню оси - щелчок правой кнопкой";

}  // namespace

void TfmCyf::BuildResultGroup() {
    gbResult = new TResultGroup(host_, &settings_.SaveResultDir, this);
    gbResult->OnClear = [this] { ClearLines(); };
    // Closing the panel releases its button and clears the stored flag together, so that the two
    // keep agreeing on whether the panel is shown.
    gbResult->OnClose = [this] {
        btResultPanel->SetDown(false);
        settings_.Buttons.ResultPanel = false;
    };
    // lbResult only points to the group's list, so it must not be used before this method has run.
    lbResult = gbResult->List();
}

// Rewrites the texts of widgets that already exist. The labels, phase selectors, tabs and both
// panels are used without a test, so they must be built before the first call; the chart views are
// tested for and may still be absent.
void TfmCyf::UpdateLanguageTexts() {
    lbM1Time->setToolTip(Q("Значение времени под маркером 1"));
    lbM2Time->setToolTip(Q("Значение времени под маркером 2"));
    lbM21Time->setToolTip(Q("Интервал времени между маркерами"));
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        const QString h = Q("Выберете канал, сигнал с которого будет показан на графике фаз ") +
                          QString::number(k + 1);
        cbChPhase[static_cast<std::size_t>(k)]->setToolTip(h);
        // The tab is looked up by its page and not by k, so the hint lands on the right tab even
        // if other tabs stand before it.
        pcMain->setTabToolTip(pcMain->indexOf(tsPh[static_cast<std::size_t>(k)]),
                              Q("Синхронизировать все видимые окна фаз по текущему окну - двойной "
                                "щелчок, добавить контрольные точки + Ctrl / обновить контрольные "
                                "точки + Shift"));
    }
    if (views_ != nullptr) {
        TCyfViews& v = *views_;
        // Without an oscilloscope view the axis keeps its name and dimension. With one, both are
        // set before ChangeMarkerPos is called.
        if (const std::optional<TOscView> osc = host_.OscView()) {
            v.cscbMain->Model().SetAxisName(osc->AxisName);
            v.cscbMain->Model().SetAxisDimension(osc->AxisDimension);
            v.ChangeMarkerPos();
        }
        for (int s = 0; s < kCyfCylinderEntries; ++s)
            v.cbEntry[static_cast<std::size_t>(s)]->setToolTip(
                Q("Показать / скрыть графики ускорения соответствующего цилиндра"));
        // The spark advance and the rpm: the menu's items, their check boxes, axes and panels
        // (the panel names the item's key, which brings the axis to the top with Ctrl).
        const struct {
            int Entry;
            const char *Caption, *MenuHint, *CheckHint;
        } graphs[] = {
            {kCyfSaEntry, "УОЗ", "Добавить / исключить график угла опережения зажигания",
             "Показать / скрыть график угла опережения зажигания"},
            {kCyfRpmEntry, "Обороты",
             "Добавить / исключить график частоты вращения коленчатого вала",
             "Показать / скрыть график частоты вращения коленчатого вала"},
        };
        for (const auto& g : graphs) {
            const auto e = static_cast<std::size_t>(g.Entry);
            std::string key;
            // The key is read from the item's current shortcut, so the panel hint below names the
            // key really assigned. The ampersand makes the caption's first letter its mnemonic.
            if (TMenuItem* it = v.SaItem(g.Entry)) {
                it->SetCaption(std::string("&") + g.Caption);
                it->Hint = g.MenuHint;
                key = ShortCutToText(it->ShortCut());
            }
            v.cbEntry[e]->setText(Q(g.Caption));
            v.cbEntry[e]->setToolTip(Q(g.CheckHint));
            v.axes[e]->SetCaption(g.Caption);
            v.pnEntry[e]->setToolTip(Q(Format(kPanelHint, {" (Ctrl+" + key + ")"})));
        }
        // The channel entries get the same hint with the placeholder left empty, as no key is
        // named for them.
        for (int e = kCyfChannelEntry; e < kCyfEntries; ++e)
            v.pnEntry[static_cast<std::size_t>(e)]->setToolTip(
                Q(Format(kPanelHint, {std::string()})));
        // This has to follow the loop above, which gives these two check boxes their new captions.
        v.FitCheckBox(kCyfSaEntry);
        v.FitCheckBox(kCyfRpmEntry);
    }
    UpdateCalcButton();
    statPanel_->UpdateHints();
    phasePanel_->UpdateHints();
}

}  // namespace vx
