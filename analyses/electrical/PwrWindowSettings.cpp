// The electrical window's side of its unit: the settings shown and collected, the car,
// the data file's block, the channel lists and the language's texts.
#include "analyses/electrical/PwrWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/common/widgets/ChartSizes.h"
#include "analyses/common/widgets/MarkerPair.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/electrical/PwrGrid.h"
#include "analyses/electrical/engine/PwrCalc.h"
#include "app/IniRoutines.h"
#include "app/MainImages.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/StringGrid.h"

namespace vx {

// The combo boxes are kept by index, so reordering their items changes what stored settings mean.
// The clamp comes last, covering both typed values and the ones put in for blank edits.
TPwrControls TfmPwr::ControlsNow() const {
    TPwrControls c;
    c.Engine = cbEngine->currentIndex();
    c.Cylinders = static_cast<int>(seCylinderCount->Value());
    c.Vh = static_cast<int>(seVh->Value());
    c.Standard = cbStandardAmps->currentIndex();
    c.CrankingAmps = static_cast<int>(seCrankingAmps->Value());
    c.Te = static_cast<int>(seTe->Value());
    c.ChA = cbChA->currentIndex();
    c.ChV = cbChV->currentIndex();
    c.ChSm = cbChSm->currentIndex();
    c.ChSp = cbChSp->currentIndex();
    c.ChGm = cbChGm->currentIndex();
    c.ChGp = cbChGp->currentIndex();
    TPwrControls designed;
    // A blank edit keeps the designed value.
    if (seCylinderCount->IsBlank()) c.Cylinders = designed.Cylinders;
    if (seVh->IsBlank()) c.Vh = designed.Vh;
    if (seCrankingAmps->IsBlank()) c.CrankingAmps = designed.CrankingAmps;
    if (seTe->IsBlank()) c.Te = designed.Te;
    ClampPwrControls(c);
    return c;
}

// Works on a clamped copy, so out-of-range input never reaches the widgets. applyingSettings_
// marks the changes below as the program's own and not the user's. It is simply dropped at the
// end, so calls must not be nested.
void TfmPwr::SetControls(const TPwrControls& in) {
    TPwrControls c = in;
    ClampPwrControls(c);
    applyingSettings_ = true;
    cbEngine->setCurrentIndex(c.Engine);
    seCylinderCount->SetValue(c.Cylinders);
    seVh->SetValue(c.Vh);
    cbStandardAmps->setCurrentIndex(c.Standard);
    seCrankingAmps->SetValue(c.CrankingAmps);
    seTe->SetValue(c.Te);
    cbChA->setCurrentIndex(c.ChA);
    cbChV->setCurrentIndex(c.ChV);
    cbChSm->setCurrentIndex(c.ChSm);
    cbChSp->setCurrentIndex(c.ChSp);
    cbChGm->setCurrentIndex(c.ChGm);
    cbChGp->setCurrentIndex(c.ChGp);
    applyingSettings_ = false;
}

// The counterpart of CollectSettings. The buttons are set before the Apply calls, and the splitter
// before Relayout, so that each later step works on the new state.
void TfmPwr::ShowSettings() {
    SetControls(settings_.Inputs);
    btResultAutoHeight->SetDown(settings_.ResultAutoHeight);
    btAxisLabel->SetDown(settings_.AxisLabel);
    btControlView->SetDown(settings_.ControlView);
    ApplyAxisLabels();
    ApplyControlView();
    if (settings_.SplitClosed) {
        // A closed splitter is stored as percent 0 (left pane shut) or 100 (right pane shut).
        // QSplitter shares out its width by proportion, so sizes of 0 and 1 give everything to one
        // pane.
        spMain->setSizes(
            {settings_.SplitPercent == 0 ? 0 : 1, settings_.SplitPercent == 0 ? 1 : 0});
    } else {
        // The floor of 100 keeps the sizes from both becoming 0 while the splitter has no real
        // width yet. At 1000 wide and 65 percent the panes get 650 and 350.
        const int total = std::max(100, spMain->width());
        spMain->setSizes(
            {total * settings_.SplitPercent / 100, total * (100 - settings_.SplitPercent) / 100});
    }
    Relayout();
    UpdateResultHeight();
    // A pending file block refreshes the frames when it is applied.
    if (!unit_.FileOptionsPending) channelLists_.MarkFrames();
}

void TfmPwr::CollectSettings() {
    settings_.Inputs = ControlsNow();
    settings_.ResultPanel = btResultPanel->Down();
    settings_.ResultAutoHeight = btResultAutoHeight->Down();
    settings_.AxisLabel = btAxisLabel->Down();
    settings_.ControlView = btControlView->Down();
    const QList<int> sizes = spMain->sizes();
    // A total of 0 means there is no layout to measure. SplitPercent then keeps its earlier value
    // instead of being divided by zero.
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    settings_.SplitClosed = total > 0 && (sizes[0] == 0 || sizes[1] == 0);
    // The left pane's share in whole percent, rounded down: 333 of 1000 is stored as 33.
    if (total > 0 && !settings_.SplitClosed) settings_.SplitPercent = sizes[0] * 100 / total;
    if (settings_.SplitClosed) settings_.SplitPercent = sizes[0] == 0 ? 0 : 100;
}

void TfmPwr::ApplyHint() {
    ApplyShowHint(*this, host_.ShowHints());
}

// The length of the car's firing order becomes the cylinder count. An order that does not parse,
// or a count outside 1 to 12, leaves the edit as the user had it.
void TfmPwr::ApplyCar() {
    std::array<std::uint8_t, 12> numbers{};
    int count = 0;
    if (ParseFiringOrder(host_.Car().CylinderOrder, &numbers, &count) && count >= 1 && count <= 12)
        seCylinderCount->SetValue(count);
}

void TfmPwr::ApplyFileBlock() {
    ApplyHint();
    if (!unit_.FileOptionsPending) return;
    // Cleared before the block is decoded, so a block is tried once even when it turns out
    // unreadable.
    unit_.FileOptionsPending = false;
    const std::vector<std::uint8_t>& block = unit_.FileBlock;
    ClearAnalysis();
    // The block is decoded into a copy that starts from what the controls show now. If it is
    // refused, settings_ and the controls stay as they were, though the shown analysis is already
    // cleared.
    TPwrSettings applied = settings_;
    applied.Inputs = ControlsNow();
    applied.AxisLabel = btAxisLabel->Down();
    if (!ApplyPwrBlock(block, applied)) return;
    // Only the axis labels and the inputs are taken over from the copy. settings_.Inputs is not
    // written here; it follows when CollectSettings next reads the controls.
    btAxisLabel->SetDown(applied.AxisLabel);
    settings_.AxisLabel = applied.AxisLabel;
    ApplyAxisLabels();
    SetControls(applied.Inputs);
    channelLists_.MarkFrames();
}

void TfmPwr::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

void TfmPwr::UpdateLanguageTexts() {
    const std::string markerHint = host_.OscMarkerHint();
    for (TMarkerToolEx* m : {mrtxM1, mrtxM2})
        m->Hint =
            markerHint + ". Перейти к соответствующему участку исходного сигнала - двойной щелчок";
    // The time axes take the oscilloscope's dimension.
    const std::string dimension = OscAxisDimension();
    for (TChartScrollControlBar* bar : {cscbStr, cscbChr, cscbGlw})
        bar->Model().SetAxisDimension(dimension.empty() ? "с" : dimension);
    lbT1->setToolTip(Q("Значение времени под маркером 1"));
    lbT2->setToolTip(Q("Значение времени под маркером 2"));
    lbInterval->setToolTip(Q("Интервал времени между маркерами"));
    for (int i = 0; i < kPwrPanels; ++i) {
        closeButtons_[static_cast<std::size_t>(i)]->setToolTip(Q("Закрыть панель"));
        maxButtons_[static_cast<std::size_t>(i)]->setToolTip(
            Q("Развернуть панель и закрыть все прочие панели"));
    }
    // Runs after the loop has set the general tooltips, so whatever it changes on these buttons
    // stays.
    UpdatePanelButtons();
    BuildResultTable();
}

// Relayout comes last, so the panels are placed after the unit has been told and has made its
// changes.
void TfmPwr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    channelLists_.RefreshNames();
    unit_.Shown();
    Relayout();
}

// Collecting first makes the block hold what is on screen now. As a side effect settings_ is
// updated too.
std::vector<std::uint8_t> TfmPwr::BlockRecord() {
    CollectSettings();
    return EncodePwrBlock(settings_);
}

}  // namespace vx
