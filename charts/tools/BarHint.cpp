// The chart-area hints of the scroll bar.
#include <cmath>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/BarChartMouse.h"

namespace vx {

// The first matching case wins, and text stays as it came when none matches. The step labels are
// tested before the axis area, so a label lying on the axis gets its own hint. handled is only
// read here, never set.
void TBarChartMouse::GetHint(int x, int y, std::string& text, bool& handled) {
    TChart* chart = Chart();
    if (handled || !chart) return;
    const TPoint p{x, y};
    const TChartAxis* bottom = chart->BottomAxis();
    // Comes first because during a drag the mouse may leave the marker's rectangle, and the hint
    // should go on showing the changing length.
    if (MouseAction == bgPreTrigDrag) {
        text = "Длительность пре-триггера " + model_->FormatLength(false, model_->PreTrigger) +
               " (" + model_->FormatLength(true, model_->PreTrigMin) + " … " +
               model_->FormatLength(true, model_->GetPreTrigMax()) + ")";
    } else if (model_->PreTrigOn && preTrigRect_.Contains(p)) {
        text = "Для задания длительности пре-триггера перемещайте маркер влево-вправо (" +
               model_->FormatLength(false, model_->PreTrigger) + ")";
    } else if (!bottom->GridIncRect().IsEmpty() && bottom->GridIncRect().Contains(p)) {
        text = "Значение шага основанной сетки";
    } else if (!bottom->MinorGridIncRect().IsEmpty() && bottom->MinorGridIncRect().Contains(p)) {
        text = "Значение шага промежуточной сетки";
    } else if (OnAxisArea(x, y)) {
        text =
            "Прокрутить ось - перемещайте мышь вдоль оси с нажатой кнопкой (прокрутить "
            "быстрее - используйте правую кнопку)";
        if (model_->EnabledGridPopupMenu())
            text += ". Всплывающее меню настройки оси - щелчок правой кнопкой";
    } else if (model_->CursorPosHint) {
        // The loop has no break: the last visible vertical axis in draw order is kept, and axis
        // stays null when there is none.
        TChartAxis* axis = nullptr;
        for (TChartAxis* a : chart->AxesDrawOrder())
            if (a->Visible() && !a->Horizontal()) axis = a;
        std::string s;
        // The handler may get a null axis. An empty answer falls back to the X and Y text below.
        if (OnGetCursorPos) OnGetCursorPos(this, x, y, axis, s);
        if (!s.empty()) {
            text = s;
        } else {
            text = "X = " + model_->FormatAxisValue(false, false, ValueAt(x));
            if (axis) text += "; Y = " + BarYValueText(axis->CalcPosPoint(y));
        }
    }
}

}  // namespace vx
