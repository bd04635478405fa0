/*
 * Works out the state of a 21-item grid menu from the scroll bar's model and turns a chosen item
 * back into calls on that model. PrepareGridMenu picks nine candidate steps for the current view
 * and four minor divisors. Prepare copies that result onto the menu items and keeps it, and
 * Command later hands the same copy to GridCommand, so a click acts on the values the user saw.
 * Item positions tie everything together: the constructor's order of adding, the state array, the
 * commands and the drawing all use the same indexes.
 */
#include "charts/tools/BarGridMenu.h"

#include <QCoreApplication>
#include <cmath>

#include "charts/framework/MenuEx.h"
#include "charts/tools/BarMenuPictures.h"
#include "toolkit/Keys.h"

namespace vx::cscb {

namespace {

// Far above the tags 1..9 and 11..14 given to the step items, so it cannot collide with them.
constexpr std::int32_t kCheckBoxTag = 0x800000;

// Seconds of span, paired by index with kTimeSteps: a span of at least kSpanThresholds[i] centres
// the menu on kTimeSteps[i]. The search needs descending order, and both arrays must keep the same
// length.
constexpr std::array<double, 19> kSpanThresholds = {
    864000, 432000, 172800, 86400, 43200, 21600, 10800, 7200, 3600, 2700,
    1800,   720,    360,    180,   120,   60,    45,    30,   12};
constexpr std::array<double, 19> kTimeSteps = {
    86400, 43200, 21600, 10800, 3600, 1800, 900, 600, 300, 180, 120, 60, 30, 15, 10, 5, 3, 2, 1};
// Continues kTimeSteps below one second; stepAt treats the two arrays as one list.
constexpr std::array<double, 5> kSubSecondSteps = {0.5, 0.2, 0.1, 0.05, 0.02};
// Index 4 is the unit itself, with sixtieths of it before. DegreeSteps takes a window of nine
// entries whose centre lies at 4..9, so the row needs exactly four entries on either side of that
// range.
constexpr std::array<double, 14> kBase60Row = {
    3.0 / 60, 6.0 / 60, 15.0 / 60, 30.0 / 60, 1, 2, 3, 6, 15, 30, 60, 120, 180, 360};

TGridSteps Hidden() {
    TGridSteps s;
    s.Value.fill(kBarNaN);
    s.Format.fill(afNorm);
    return s;
}

// Nine values of the 1-2-5 series around t. For t = 30, p is 10 and the ratio 3 is under 7.5, so c
// = 1 and the items run 1, 2, 5 ... 500 with 20 in the middle. For t = 80 the ratio is 8, c = 10
// and the middle is 200.
TGridSteps NormSteps(double t) {
    TGridSteps s = Hidden();
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (!(t > 0) || !std::isfinite(t)) return s;
    double p = std::pow(10.0, std::trunc(std::log10(t)));
    // trunc rounds towards zero, which is a decade too high below 1: t = 0.03 gives p = 0.1,
    // corrected here to 0.01.
    if (p > t) p /= 10;
    const double c = t / p >= 7.5 ? p : p / 10;
    constexpr std::array<double, 9> kFactors = {1, 2, 5, 10, 20, 50, 100, 200, 500};
    for (std::size_t i = 0; i < 9; ++i) {
        const double v = c * kFactors[i];
        if (v >= 1e-12 && v <= 1e12) s.Value[i] = v;
    }
    return s;
}

// A span of 3600 s stops at i = 8, so the middle item is 300 s, the finer ones 180, 120, 60 and 30
// s, and the coarser ones 600, 900, 1800 and 3600 s. Below 12 s, or with a NaN span, the decimal
// steps for t are used instead.
TGridSteps TimeSteps(double span, double t) {
    if (!(span >= 12)) return NormSteps(t);
    TGridSteps s = Hidden();
    std::size_t i = 0;
    while (i + 1 < kSpanThresholds.size() && span < kSpanThresholds[i]) ++i;
    const auto stepAt = [](std::size_t k, double& v, TAxisFormat& f) {
        if (k < kTimeSteps.size()) {
            v = kTimeSteps[k];
            f = afDateTime;
        } else if (k - kTimeSteps.size() < kSubSecondSteps.size()) {
            v = kSubSecondSteps[k - kTimeSteps.size()];
            f = afNorm;
        }
    };
    // Items 8, 7, ..., 4 take the steps i, i + 1, ..., i + 4; items 9..12 the coarser ones.
    for (std::size_t j = 0; j < 5; ++j) stepAt(i + j, s.Value[4 - j], s.Format[4 - j]);
    // The test i >= j keeps the unsigned difference from wrapping. With the longest spans (i = 0)
    // there is nothing coarser than a day, and the last four items stay hidden.
    for (std::size_t j = 1; j <= 4; ++j)
        if (i >= j) stepAt(i - j, s.Value[4 + j], s.Format[4 + j]);
    return s;
}

TGridSteps DegreeSteps(double t) {
    TGridSteps s = Hidden();
    if (!(t > 0) || !std::isfinite(t)) return s;
    // Brings t into 1..60 and remembers the scale in k, so that one row serves degrees, minutes
    // and seconds. For t = 0.2 this gives t = 12 and k = 1/60; the largest row entry not above 12
    // is 6, so the middle item is 6/60 = 0.1 degree.
    double k = 1;
    while (t > 60) {
        t /= 60;
        k *= 60;
    }
    while (t < 1) {
        t *= 60;
        k /= 60;
    }
    std::size_t n = 4;
    for (std::size_t j = 4; j <= 9; ++j)
        if (kBase60Row[j] <= t) n = j;
    for (std::size_t j = 0; j < 9; ++j) {
        const double v = k * kBase60Row[n - 4 + j];
        // Steps outside two arc seconds to 36000 degrees stay NaN and are therefore hidden.
        if (v >= 1.0 / 1800 && v <= 36000) s.Value[j] = v;
        s.Format[j] = afDegree;
    }
    return s;
}

// Relative to b, so it works at any scale: 0.10005 matches 0.1, 0.1003 does not. Candidates are
// computed by multiplication and need not equal the stored step bit for bit.
bool Near(double a, double b) {
    return std::fabs(a - b) <= 0.001 * std::fabs(b);
}

TMenuItem& AddItem(TMenuItem& root, TGridPopupMenu* painter, std::string_view caption,
                   std::string_view name, const char* hint) {
    TMenuItem& item = root.Add(caption);
    item.Name = std::string("GridPopupMenu") + std::string(name);
    item.Hint = hint;
    item.Painter = painter;
    return item;
}

}  // namespace

double GridTargetStep(double span, int axisPixels, int pixels) {
    // NaN makes the decimal and degree candidates all hidden. Time steps for spans of 12 s or more
    // do not use the target and are still offered.
    if (axisPixels <= 0 || pixels <= 0) return kBarNaN;
    // The cast avoids integer division. A span of 100 on 1000 pixels with 50 pixels per step gives
    // 100 / 20 = 5.
    return span / (static_cast<double>(axisPixels) / pixels);
}

TGridSteps GridStepCandidates(TAxisFormat format, double span, double target) {
    switch (format) {
        case afDateTime:
            return TimeSteps(span, target);
        case afDegree:
            return DegreeSteps(target);
        case afNorm:
            break;
    }
    return NormSteps(target);
}

TGridMenuState PrepareGridMenu(TScrollBarModel& m) {
    TGridMenuState s{};
    IScrollBarChart* chart = m.Chart();
    const bool g = chart && chart->AxisGridVisible();
    // Must come before the reads of MGridVisible below, which would otherwise show the model's
    // older value.
    if (chart) m.SetMGridVisible(chart->AxisMinorGridVisible());
    const bool minorShown = m.MGridVisible() && g;

    s[0].Checked = m.GridStatic();
    s[1].Enabled = s[13].Enabled = false;
    // A static grid shows both step captions as checked and locks them, whatever their own flags
    // say.
    s[2].Checked = m.GridIncVisible() || m.GridStatic();
    s[2].Enabled = !m.GridStatic() && g;
    s[3].Checked = m.GridIncAuto();
    s[14].Checked = minorShown;
    s[14].Enabled = g;
    s[15].Checked = m.MGridIncVisible() || m.GridStatic();
    s[15].Enabled = !m.GridStatic() && g && m.MGridVisible();
    s[16].Checked = m.MGridIncAuto();

    const double span = (m.DataMax - m.DataMin) * m.NormLen;
    // With the minor grid drawn, major lines are aimed 75 pixels apart instead of 50, which leads
    // to coarser candidates. Without a chart the length is 0 and the target NaN.
    const double t = GridTargetStep(span, chart ? chart->AxisLength() : 0, minorShown ? 75 : 50);
    const TGridSteps steps = GridStepCandidates(m.AxisFormat(), span, t);
    for (std::size_t j = 0; j < 9; ++j) {
        TGridMenuItemState& it = s[kGridStepFirst + j];
        it.Value = steps.Value[j];
        it.Visible = !std::isnan(it.Value);
        if (!it.Visible) continue;
        it.Caption = m.FormatLengthValue(steps.Format[j], it.Value);
        it.Checked = !m.GridIncAuto() && Near(it.Value, m.GridInc());
    }
    // Divisors apply to the step in use: the calculated one in automatic mode, the stored one
    // otherwise.
    const double base = m.GridIncAuto() ? m.GridStep : m.GridInc();
    for (int d = 2; d <= 5; ++d) {
        TGridMenuItemState& it = s[static_cast<std::size_t>(kMinorStepFirst + d - 2)];
        const double step = base / d;
        TAxisFormat f = m.AxisFormat();
        // The time format is kept only for 1..864000 s. A base of 1 s halved gives 0.5, which is
        // captioned as a plain number.
        if (f == afDateTime && (step > 864000 || step < 1)) f = afNorm;
        it.Value = d;
        it.Caption = m.FormatLengthValue(f, step) + " (1/" + std::to_string(d) + ")";
        // The model stores the divisor less one, so 1/2 corresponds to MGridInc() == 1.
        // GridCommand subtracts the same one when it writes.
        it.Checked = !m.MGridIncAuto() && m.MGridInc() == d - 1;
    }
    return s;
}

void GridCommand(TScrollBarModel& m, const TGridMenuState& s, int index, bool ctrl) {
    if (index < 0 || index >= kGridMenuCount) return;
    const TGridMenuItemState& it = s[static_cast<std::size_t>(index)];
    if (!it.Visible || !it.Enabled) return;
    if (index >= kGridStepFirst && index < kGridStepFirst + 9) {
        m.SetGridInc(it.Value);
        // Picking a fixed value has to end automatic mode; PrepareGridMenu ticks no step item
        // while it is on.
        m.SetGridIncAuto(false);
        return;
    }
    if (index >= kMinorStepFirst && index < kMinorStepFirst + 4) {
        m.SetMGridInc(static_cast<int>(it.Value) - 1);
        m.SetMGridIncAuto(false);
        return;
    }
    switch (index) {
        case 0:
            m.SetGridStatic(!m.GridStatic());
            // Ctrl counts only when the static grid has just been switched on, not when it is
            // switched off.
            if (m.GridStatic() && ctrl) m.SetMGridVisible(false);
            break;
        case 2:
            m.SetGridIncVisible(!m.GridIncVisible());
            break;
        // The comparison runs before the toggle, while GridIncAuto still tells that automatic mode
        // is being left. A stored step of 10 against 0.5 on screen is a factor of 20, over one
        // decade, so 0.5 is stored; a factor of ten or less keeps the stored step.
        case 3:
            // Automatic steps may have wandered decades away from the stored one: the
            // fixed step starts from what is on screen now.
            if (m.GridIncAuto() && m.GridStep > 0 &&
                std::fabs(std::log10(m.GridInc() / m.GridStep)) > 1)
                m.StoreGridInc(m.GridStep);
            m.SetGridIncAuto(!m.GridIncAuto());
            break;
        case 14:
            m.SetMGridVisible(!m.MGridVisible());
            break;
        case 15:
            m.SetMGridIncVisible(!m.MGridIncVisible());
            break;
        case 16:
            m.SetMGridIncAuto(!m.MGridIncAuto());
            break;
        default:
            break;
    }
}

// ---- The menu ----

TGridPopupMenu*& GridMenuInstance() {
    // The one pointer shared by Instance, Existing and Free, so Existing can look without creating
    // a menu.
    static TGridPopupMenu* menu = nullptr;
    return menu;
}

TGridPopupMenu& TGridPopupMenu::Instance() {
    TGridPopupMenu*& m = GridMenuInstance();
    if (!m) {
        m = new TGridPopupMenu();
        // Qt runs post routines when the application object is destroyed, so the menu is deleted
        // then and not during static destruction.
        qAddPostRoutine(&TGridPopupMenu::Free);
    }
    return *m;
}

TGridPopupMenu* TGridPopupMenu::Existing() {
    return GridMenuInstance();
}

void TGridPopupMenu::Free() {
    delete GridMenuInstance();
    // Clearing the pointer makes a repeated Free harmless and keeps Existing from returning a
    // deleted menu.
    GridMenuInstance() = nullptr;
}

TGridPopupMenu::TGridPopupMenu() : menu_(std::make_unique<TPopupMenu>()) {
    menu_->SetOwnerDraw(true);
    TMenuItem& root = menu_->Items();
    struct TDef {
        const char* caption;
        const char* name;
        const char* picture;
        const char* hint;
    };
    static const char* const kStepHint =
        "Установить заданное значение шага (деления) основанной сетки горизонтальной оси";
    static const char* const kMinorHint =
        "Установить заданное значение шага (деления) промежуточной сетки горизонтальной оси";
    static const TDef kHead[4] = {
        {"&Статическая сетка", "_miGridStatic", "PM_GRID_STATIC",
         "Разрешить / запретить привязывать сетку горизонтальной оси к экрану. Скрыть "
         "промежуточную сетку - выберете пункт меню удерживая Ctrl"},
        {"-", "_miSeparatorG1", nullptr, ""},
        {"&Шаг основанной сетки", "_miGridInc", "PM_SHOW_GRID_INC",
         "Показать / скрыть значение шага (деления) основанной сетки горизонтальной оси"},
        {"&Автоматически", "_miGridIncAuto", nullptr,
         "Разрешить / запретить автоматически рассчитывать значение шага (деления) основанной "
         "сетки горизонтальной оси"},
    };
    static const TDef kMinor[4] = {
        {"-", "_miSeparatorG2", nullptr, ""},
        {"&Промежуточная сетка", "_miMGrid", "PM_SHOW_MGRID",
         "Показать / скрыть промежуточную сетку горизонтальной оси"},
        {"Шаг п&ромежуточной сетки", "_miMGridInc", "PM_SHOW_MGRID_INC",
         "Показать / скрыть значение шага (деления) промежуточной сетки горизонтальной оси"},
        {"А&втоматически", "_miMGridIncAuto", nullptr,
         "Разрешить / запретить автоматически рассчитывать значение шага (деления) "
         "промежуточной сетки горизонтальной оси"},
    };
    // The order of adding fixes the indexes: kHead gives 0..3, the steps 4..12, kMinor 13..16 and
    // the divisors 17..20. Inserting an item shifts every index used elsewhere.
    const auto addDefs = [&](const TDef* defs) {
        for (int i = 0; i < 4; ++i) {
            TMenuItem& item = AddItem(root, this, defs[i].caption, defs[i].name, defs[i].hint);
            if (defs[i].picture) item.SetBitmap(BarMenuPicture(defs[i].picture));
        }
    };
    addDefs(kHead);
    for (int i = 1; i <= 9; ++i) {
        // The caption stays empty until Prepare fills it in.
        TMenuItem& item = AddItem(root, this, "", "_miGridSetInc" + std::to_string(i), kStepHint);
        item.SetRadioItem(true);
        item.SetGroupIndex(1);
        item.Tag = i;
    }
    addDefs(kMinor);
    for (int i = 1; i <= 4; ++i) {
        TMenuItem& item = AddItem(root, this, "", "_miMGridSetInc" + std::to_string(i), kMinorHint);
        item.SetRadioItem(true);
        // A group of its own, so that ticking a divisor does not clear the major step's tick.
        item.SetGroupIndex(2);
        item.Tag = 10 + i;
    }
    root.Items(3)->Tag = kCheckBoxTag;
    root.Items(16)->Tag = kCheckBoxTag;
    // Captures the position by value, since Command expects the root index and not the Tag.
    for (int i = 0; i < kGridMenuCount; ++i)
        if (!root.Items(i)->IsLine())
            root.Items(i)->OnClick = [this, i](TMenuItem&) { Command(i); };
}

void TGridPopupMenu::Prepare(TScrollBarModel& model) {
    target_ = &model;
    state_ = PrepareGridMenu(model);
    TMenuItem& root = menu_->Items();
    for (int i = 0; i < kGridMenuCount; ++i) {
        const TGridMenuItemState& s = state_[static_cast<std::size_t>(i)];
        TMenuItem& item = *root.Items(i);
        // An empty caption means the constructor's text stays, as for the toggles and for hidden
        // steps.
        if (!s.Caption.empty()) item.SetCaption(s.Caption);
        item.SetVisible(s.Visible);
        if (!item.IsLine()) item.SetEnabled(s.Enabled);
        // A radio item checked off only when another of its group is checked: clear first.
        if (!s.Checked) item.SetChecked(false);
    }
    for (int i = 0; i < kGridMenuCount; ++i)
        if (state_[static_cast<std::size_t>(i)].Checked) root.Items(i)->SetChecked(true);
}

void TGridPopupMenu::Unbind(const TScrollBarModel* model) {
    // Another bar may have opened the menu since; its binding must survive this one going away.
    if (target_ == model) target_ = nullptr;
}

void TGridPopupMenu::Command(int index) {
    // Ctrl is read at the moment of the click, not when the menu was prepared.
    if (target_) GridCommand(*target_, state_, index, KeyboardShiftState() & ssCtrl);
}

void TGridPopupMenu::MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) {
    MeasureMenuItemEx(item, canvas, width, nullptr, 24, height);
}

void TGridPopupMenu::DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) {
    const int i = menu_->Items().IndexOf(&item);
    const bool finer = (i >= 4 && i <= 6) || i == 17 || i == 18;
    const bool coarser = (i >= 10 && i <= 12) || i == 19 || i == 20;
    if (!finer && !coarser) {
        DrawMenuItemEx(item, canvas, rect, nullptr, nullptr, true, selected, 24);
        return;
    }
    // A reference to the look shared by menu drawing, so the tint must be put back after this item
    // or later ones would be painted with it.
    TColor& background = MenuExLook().ItemBackground;
    const TColor saved = background;
    background = finer ? clGridFinerItem : clGridCoarserItem;
    DrawMenuItemEx(item, canvas, rect, nullptr, nullptr, true, selected, 24);
    background = saved;
}

}  // namespace vx::cscb
