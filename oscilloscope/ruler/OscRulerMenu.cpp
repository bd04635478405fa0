// The oscilloscope's items of the shared ruler menu: the car list, the axis of new points,
// the autotune submenu with its channels in their axis colours, and the setup dialogs.
#include <QCoreApplication>
#include <QEvent>
#include <cmath>
#include <limits>

#include "app/CarList.h"
#include "app/RulerPointBinding.h"
#include "app/SmallDialogs.h"
#include "charts/framework/MenuEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/RulerPopupMenu.h"
#include "charts/tools/ScrollBarModel.h"
#include "oscilloscope/autotune/CrankTeeth.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "oscilloscope/ruler/OscRulerHost.h"
#include "oscilloscope/signal/OscControls.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

// Tag bit of an item drawn bold (the current car) and of a channel item drawn in its
// axis colour; the low bits keep the channel.
constexpr std::int32_t kBoldTag = 0x10000;
// Lies above the low bits that the readers keep, so one tag carries both a number and a flag:
// channel 3 in colour is 0x20003.
constexpr std::int32_t kColourTag = 0x20000;

// Paints like the shared ruler menu, then the bold car or the channel caption in colour.
class TOscRulerItemPainter final : public TMenuItemPainter {
public:
    // Set anew at each popup, since the one painter is shared and must ask the ruler whose menu is
    // opening.
    std::function<TColor(int channel)> ChannelColor;

    // Must choose the same font as DrawItem, bold included, or the measured width would not fit
    // the drawn caption.
    void MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) override {
        TFont f = MenuExLook().Font;
        if ((item.Tag & kBoldTag) != 0) f.Style |= fsBold;
        MeasureMenuItemEx(item, canvas, width, &f, RulerMenuIconWidth, height);
    }
    // The shared drawing comes first, then the caption is written over it in the channel's colour.
    // A selected item is left as the shared drawing made it, so its caption stays in the
    // selection's look.
    void DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) override {
        TFont f = MenuExLook().Font;
        if ((item.Tag & kBoldTag) != 0) f.Style |= fsBold;
        DrawMenuItemEx(item, canvas, rect, nullptr, &f, true, selected, RulerMenuIconWidth);
        if ((item.Tag & kColourTag) == 0 || selected || !ChannelColor) return;
        f.Color = ChannelColor(item.Tag & 0xFF);
        canvas.Font = f;
        canvas.Brush.Style = bsClear;
        const std::string text = StripHotkey(item.Caption());
        const int h = canvas.TextHeight(text);
        // Centres the text vertically: a row from 10 to 34 with text 14 high starts it at 10 + (24
        // - 14) / 2 = 15.
        canvas.TextOut(rect.Left + 30, rect.Top + (rect.Bottom - rect.Top - h) / 2, text);
    }

private:
    // Removes the hotkey marks, which would otherwise be drawn as characters. A doubled mark
    // yields one, so "R&&D" becomes "R&D", and a mark at the very end is kept.
    static std::string StripHotkey(const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '&' && i + 1 < s.size()) ++i;
            out += s[i];
        }
        return out;
    }
};

// One static instance, because menu items hold its address and use it after the function that
// built them has returned.
TOscRulerItemPainter& Painter() {
    static TOscRulerItemPainter p;
    return p;
}

// Goes through QString because the captions are Cyrillic, whose letters take several bytes in
// UTF-8 and cannot be raised byte by byte.
std::string Upper(const std::string& s) {
    return QString::fromStdString(s).toUpper().toStdString();
}

}  // namespace

// Rebuilds the oscilloscope's part of the shared menu at each opening, so visibility, captions and
// check marks follow the current state. Submenus are cleared before they are filled, or items
// would pile up from one opening to the next.
void TOscRuler::rvtxMainPopupMenu() {
    StopRulerPlay();
    TRulerPopupMenu& menu = TRulerPopupMenu::Instance();
    Painter().ChannelColor = [this](int ch) {
        const TAxisControlToolEx* a = host_.ChannelAxis(ch);
        return a != nullptr ? a->Color() : clBlack;
    };
    // The menu serves other rulers too; the car list is offered only when it was opened on this
    // one.
    const bool own = menu.Box() == rvtxMain;
    // Adds one item with its hint, tag and painter, and returns it so that the caller can go on to
    // check or disable it.
    const auto radio = [](TMenuItem& parent, const std::string& caption, const std::string& hint,
                          std::int32_t tag, TMenuItem::TClickHandler click) -> TMenuItem& {
        TMenuItem& it = parent.Add(caption, std::move(click));
        it.SetRadioItem(true);
        it.Hint = hint;
        it.Tag = tag;
        it.Painter = &Painter();
        return it;
    };

    // Cars.
    TMenuItem& cars = menu.Item(rmList);
    TCarListUnit* list = CarList ? CarList() : nullptr;
    cars.SetVisible(own && list != nullptr && !list->CarList.empty());
    if (cars.Visible()) {
        cars.SetCaption("Сп&исок автомобилей");
        cars.Hint = "Выберете автомобиль из списка";
        cars.Clear();
        for (std::size_t i = 0; i < list->CarList.size(); ++i) {
            const TCarPrm& car = list->CarList[i];
            // The current car is recognised by name, so cars with equal names are all drawn bold.
            // The tag keeps the list index: index 3 as the current car gives 0x10003.
            const bool current = car.Name == list->CurrentCar.Name;
            radio(cars, car.Name, "", static_cast<std::int32_t>(i) | (current ? kBoldTag : 0),
                  [this](TMenuItem& it) { SelectRulerCar(it); });
        }
    }

    // Axis of new points.
    TMenuItem& rpt = menu.Item(rmRpt);
    // The axis submenu is the item at index 9, so it is touched only if the menu has at least ten
    // items.
    if (rpt.Count() > 9) {
        TMenuItem& axes = *rpt.Items(9);
        axes.Clear();
        const int current = rvtxMain->PointDefaults.AxisChannel;
        radio(axes, RulerMenuNoAxis, RulerMenuNoAxisHint, -1, [this](TMenuItem& it) {
            SelectRulerRptAxis(it);
        }).SetChecked(current == -1);
        axes.Add("-");
        for (int ch = 0; ch < kAnalogChannels; ++ch) {
            const TAxisControlToolEx* a = host_.ChannelAxis(ch);
            // Hidden channels are not offered. If the current axis is hidden, no item in the list
            // is checked.
            if (a == nullptr || !a->Visible()) continue;
            const std::string hint = "Выберете \"" + a->Caption() +
                                     "\" в качестве источника при расчете вертикальной позиции "
                                     "точки. Применить ко всем точкам - выберете пункт меню "
                                     "удерживая Ctrl";
            radio(axes, a->Caption(), hint, ch, [this](TMenuItem& it) {
                SelectRulerRptAxis(it);
            }).SetChecked(current == ch);
        }
    }

    // Autotunes.
    TMenuItem& tune = menu.Item(rmAutotune);
    tune.SetVisible(true);
    // While registering, the submenu is disabled and its former content is left as it was.
    tune.SetEnabled(!Registering());
    if (tune.Enabled()) {
        tune.Clear();
        radio(tune, RulerMenuContinuousScale, RulerMenuContinuousScaleHint, 0, [this](TMenuItem&) {
            RulerScaleContinuous();
        }).SetEnabled(rvtxMain->Scale() == rsPiecewise);
        tune.Add("-");
        // With data on some analog channel only the channels that have samples are listed. With
        // none at all every visible one is, because choosing an empty channel arms the autotune
        // for the data to come.
        bool anyData = false;
        for (int ch = 0; ch < kAnalogChannels; ++ch)
            anyData = anyData || host_.ChannelSeries(ch)->Count() > 0;
        const std::string cps = CpsCaption({RulerToothCount, RulerToothSkip, RulerToothTdp});
        const std::string flex =
            ". Если используете гибкий удлинитель - выберете пункт меню "
            "удерживая Ctrl";
        const std::string cpsCtrl =
            ". Изменить параметры ДПКВ - выберете пункт меню удерживая Ctrl";
        const std::string chanHint =
            "Выберете аналоговый канал, используемый для автоподстройки линейки по сигналу ";
        // Holding the method as a member pointer lets one loop build the channel lists of all
        // groups.
        struct TGroup {
            std::string Caption, Hint, Suffix;
            void (TOscRuler::*Run)(int);
        };
        const TGroup groups[] = {
            {"Датчик давления", chanHint + "датчика давления" + flex, flex,
             &TOscRuler::RulerAutotunePS},
            {"Датчик разряжения", chanHint + "датчика разряжения", "", &TOscRuler::RulerAutotuneDR},
            {cps, chanHint + cps + cpsCtrl, cpsCtrl, &TOscRuler::RulerAutotuneCPS},
            {"Максимум средний",
             "Выберете аналоговый канал, используемый для автоподстройки границ линейки по "
             "ближайшим максимумам сигнала",
             "", &TOscRuler::RulerAutotuneMav},
            {"Максимум пиковый",
             "Выберете аналоговый канал, используемый для автоподстройки границ линейки по "
             "ближайшим максимумам сигнала",
             "", &TOscRuler::RulerAutotuneMpp},
        };
        for (const TGroup& g : groups) {
            // The group has no click action of its own; it only opens its channel list.
            TMenuItem& group = radio(tune, g.Caption, g.Hint, 0, {});
            for (int ch = 0; ch < kAnalogChannels; ++ch) {
                const TAxisControlToolEx* a = host_.ChannelAxis(ch);
                if (a == nullptr || !a->Visible()) continue;
                if (anyData && host_.ChannelSeries(ch)->Count() == 0) continue;
                // A channel without a caption is named by its number counted from one, so channel
                // 0 becomes number 1.
                const std::string name = a->Caption().empty()
                                             ? "Аналоговый канал " + std::to_string(ch + 1)
                                             : a->Caption();
                // If the name already contains the word for channel, the hint leaves it out, so
                // that it is not said twice.
                const bool hasKanal = Upper(name).find("КАНАЛ") != std::string::npos;
                const std::string hint = (hasKanal ? "Выберете \"" : "Выберете канал \"") + name +
                                         "\" для автоподстройки шкалы и границ линейки" + g.Suffix;
                // Copied for the handler, because groups is a local that is gone by the time the
                // item is clicked.
                const auto run = g.Run;
                radio(group, std::to_string(ch + 1) + ". " + name, hint, ch | kColourTag,
                      [this, run, ch](TMenuItem&) { (this->*run)(ch); });
            }
        }
        const TAxisControlToolEx* syncAxis = host_.ChannelAxis(kSyncChannel);
        // Available when the sync axis is visible and either has samples or no analog channel has
        // any; in the latter case the click arms the strip. The tag has no colour flag, so the
        // caption is drawn plainly.
        radio(tune, "МПЦ",
              "Подстроить шкалу и границы линейки по меткам первого цилиндра (МПЦ) на канале "
              "синхронизации",
              kSyncChannel, [this](TMenuItem&) { RulerAutotuneLfc(kSyncChannel); })
            .SetEnabled(syncAxis != nullptr && syncAxis->Visible() &&
                        (host_.ChannelSeries(kSyncChannel)->Count() > 0 || !anyData));
    }

    menu.Item(rmRulerSetup).SetEnabled(!Registering());
}

// Looks the car up again at the click and checks the index, since the list may have changed while
// the menu was open. Only what the car's record states is taken over; empty, NaN or zero fields
// leave the ruler's present setting.
void TOscRuler::SelectRulerCar(TMenuItem& item) {
    TCarListUnit* list = CarList ? CarList() : nullptr;
    const int index = item.Tag & 0xFFFF;
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->CarList.size())) return;
    const TCarPrm& car = list->CarList[static_cast<std::size_t>(index)];
    if (!car.CylinderOrder.empty()) rvtxMain->SetCylinderOrder(car.CylinderOrder);
    if (!std::isnan(car.SparkAngle)) rvtxMain->SetSparkAngle(car.SparkAngle);
    if (car.ValveCount > 0) RulerValveCount = car.ValveCount;
    // The three wheel numbers are taken together or not at all, so 60, 2 and 0 keep the stored
    // wheel and no mix of two wheels can arise.
    if (car.ToothCount > 0 && car.ToothSkip > 0 && car.ToothTdp > 0) {
        RulerToothCount = car.ToothCount;
        RulerToothSkip = car.ToothSkip;
        RulerToothTdp = car.ToothTdp;
    }
    const double angles[] = {car.OC, car.OO, car.CO, car.CC};
    // The order of the array is the index order that SetValveTimeAngle receives, so its entries
    // must not be rearranged.
    for (int e = 0; e < 4; ++e)
        if (!std::isnan(angles[e])) rvtxMain->SetValveTimeAngle(e, angles[e]);
    // The value 2 leaves the range as it is, 1 turns it on and any other turns it off.
    if (car.Vvt != 2) rvtxMain->SetRangeVvt(car.Vvt == 1);
    rvtxMain->Repaint();
}

void TOscRuler::SelectRulerRptAxis(TMenuItem& item) {
    // The sign is tested before masking, because -1 & 0xFF would read as channel 255 and not as
    // "no axis".
    const int channel = item.Tag < 0 ? -1 : (item.Tag & 0xFF);
    TAxisControlToolEx* axis = channel < 0 ? nullptr : host_.ChannelAxis(channel);
    rvtxMain->PointDefaults.AxisChannel = channel;
    rvtxMain->PointDefaults.Axis = axis;
    // Without Ctrl the choice affects new points only. With it the existing points get the axis
    // and the channel number together, as the two must agree.
    if (!Ctrl()) return;
    for (const auto& p : rvtxMain->Points) {
        if (!p) continue;
        p->SetAxis(axis);
        p->AxisChannel = channel;
    }
    rvtxMain->Repaint();
}

void TOscRuler::RulerScaleContinuous() {
    rvtxMain->SetScale(rsContinuous);
    rvtxMain->Repaint();
}

// Tools and items are filled in channel order, so the same index means the same channel in both.
// The repaint follows however the dialog was closed.
void TOscRuler::rvtxMainRptSetup(TRulerPoint* point) {
    TRulerAxisTools tools{};
    std::array<TRulerAxisItem, kRulerPointAxes> items{};
    for (int ch = 0; ch < kRulerPointAxes; ++ch) {
        TAxisControlToolEx* a = host_.ChannelAxis(ch);
        tools[static_cast<std::size_t>(ch)] = a;
        items[static_cast<std::size_t>(ch)] = {
            a->Caption(), a->Color(), host_.Controls().Ch[static_cast<std::size_t>(ch)].On};
    }
    RunRulerPointSetup(*rvtxMain, point, tools, items, true, &host_.Owner());
    rvtxMain->Repaint();
}

void TOscRuler::rvtxMainRulerSetup() {
    // The callback is optional; without it the menu item does nothing.
    if (ShowRulerOptions) ShowRulerOptions();
}

// Asks for the three wheel numbers. They are written back only after the dialog is accepted, so on
// false the caller's values are unchanged.
bool DefaultInputCps(QWidget* owner, int& count, int& skip, int& tdp) {
    TInputCpsDialog dialog(owner);
    const auto put = [](TSpinEdit* e, int v) {
        // A number below 1 counts as not set and goes in as NaN, so the field does not start with
        // an invalid 0 that looks like a real entry.
        e->SetValue(v >= 1 ? v : std::numeric_limits<double>::quiet_NaN());
    };
    put(dialog.seToothCount, count);
    put(dialog.seToothSkip, skip);
    put(dialog.seToothTdp, tdp);
    if (dialog.exec() != QDialog::Accepted) return false;
    count = TInputCpsDialog::ValueOf(*dialog.seToothCount);
    skip = TInputCpsDialog::ValueOf(*dialog.seToothSkip);
    tdp = TInputCpsDialog::ValueOf(*dialog.seToothTdp);
    return true;
}

}  // namespace vx
