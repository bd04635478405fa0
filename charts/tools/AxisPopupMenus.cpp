/*
 * Builds the two popup menus of a chart axis, one for its general settings and one for its zero
 * position, and carries out their commands. Each menu is a single shared instance: Prepare points
 * it at a tool just before it is shown, and the click handlers read that target when they run. A
 * click passes through a Select function, which interprets the modifier keys, to a Click function,
 * which changes the clicked tool or every axis tool in its list. Menu positions double as command
 * numbers, so the order of items is part of the logic.
 */
#include "charts/tools/AxisPopupMenus.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "charts/framework/BoxResources.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/MenuEx.h"
#include "toolkit/Pictures.h"

namespace vx::axisctl {

namespace {

// Appended to the hints of commands that Ctrl spreads to all axes; the items BasicMenuSelect
// excludes from this go without it.
constexpr std::string_view kApplyAll =
    ". Применить настройку ко всем элементам - выберете пункт меню удерживая Ctrl";
constexpr std::int32_t kCheckBoxTag = 0x800000;

TMenuPainterEx& Painter() {
    // Items keep a bare pointer to this one painter, so it must outlive them; a function-local
    // static does, and it is created on first use.
    static TMenuPainterEx painter(24);
    return painter;
}

TMenuItem& AddItem(TMenuItem& parent, std::string_view caption, std::string hint,
                   TMenuItem::TClickHandler onClick = {}) {
    TMenuItem& item = parent.Add(caption, std::move(onClick));
    item.Hint = std::move(hint);
    item.Painter = &Painter();
    return item;
}

// The width bars: a black bar 1..5 pixels thick across a picture of PM_LINE_WIDTH's size.
TBitmap WidthBar(int thickness) {
    const TBitmap& like = MenuPicture("PM_LINE_WIDTH");
    const int w = like.Empty() ? 16 : like.Width(), h = like.Empty() ? 16 : like.Height();
    TBitmap b(w, h, clWhite);
    b.Transparent = true;
    b.TransparentColor = clWhite;
    // Centres the bar, one pixel lower than plain halving would put it. For height 16 and
    // thickness 3, top is 13 / 2 + 1 = 7, so rows 7 to 9 are black. The loop also stops at the
    // picture's bottom edge.
    const int top = (h - thickness) / 2 + 1;
    for (int y = top; y < top + thickness && y < h; ++y)
        for (int x = 1; x < w - 1; ++x) b.SetPixel(x, y, clBlack);
    return b;
}

// The item of the axis menu a command names, or -1 for separators and unknown commands.
int BasicItemOf(int command) {
    // A command holds the menu position in its upper bits and a sub-item in the low byte: 15 * 256
    // + 2 = 3842 splits into item 15 and sub 2, the 3 px width.
    const int item = command >> 8, sub = command & 0xFF;
    if (item == 15) return sub < 5 ? bmWidth1 + sub : -1;
    if (item == 16) return bmColor;
    if (item == 17) return bmSetup;
    if (item < 0 || item > 13 || item == 6 || item == 9 || item == 12) return -1;
    return item;
}

std::vector<TAxisControlToolEx*> Targets(TAxisControlToolEx* tool, bool allAxes) {
    // The clicked tool must come first: BasicMenuClick flips its setting and then copies the
    // result to the rest. The loop below skips it so that it is not handled twice.
    std::vector<TAxisControlToolEx*> out{tool};
    TChartToolsEx* list = tool->Tools();
    if (!allAxes || !list) return out;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* t = dynamic_cast<TAxisControlToolEx*>(list->GetItem(i)); t && t != tool)
            out.push_back(t);
    return out;
}

bool QtColorDialog(TColor& color) {
    const QColor c = QColorDialog::getColor(
        QColor(GetRValue(color), GetGValue(color), GetBValue(color)), nullptr);
    // An invalid colour means the dialog was cancelled; the caller's colour is then left
    // untouched.
    if (!c.isValid()) return false;
    color = RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                static_cast<std::uint8_t>(c.blue()));
    return true;
}

}  // namespace

// Replaceable hook for choosing a colour. It returns false when nothing was chosen, and an empty
// function means no dialog is opened.
std::function<bool(TColor& color)> SelectColorDialog = QtColorDialog;

// Registered by both menu constructors as a Qt post routine, so the menus go when the application
// object is destroyed instead of waiting for static destruction. A second run finds empty pointers
// and does nothing. Prepare dereferences menu_, so this belongs to shutdown only.
void FreeAxisMenus() {
    TBasicPopupMenu::Instance().menu_.reset();
    TZeroPopupMenu::Instance().menu_.reset();
}

// ---- Axis popup ----

TBasicPopupMenu& TBasicPopupMenu::Instance() {
    static TBasicPopupMenu m;
    return m;
}

TBasicPopupMenu::TBasicPopupMenu() : menu_(std::make_unique<TPopupMenu>()) {
    InitBoxMenuBitmaps();
    menu_->SetOwnerDraw(true);
    const std::string a(kApplyAll);
    const auto cmd = [this](int command) {
        return [this, command](TMenuItem&) {
            // The target is read at click time, not captured when the menu is built, which lets
            // one set of items serve whichever tool Prepare saw last. Without a target the click
            // is ignored.
            if (TAxisControlToolEx* t = target_) BasicMenuSelect(t, command, KeyboardShiftState());
        };
    };
    TMenuItem& root = menu_->Items();
    struct TDef {
        const char* caption;
        int key;  // index in the shortcut table, -1 none
        const char* hint;
        bool suffix;
    };
    // The row number is at once the menu position, the command's item number and the index used by
    // Prepare. Inserting or moving a row means updating BasicItemOf, Prepare, the switch in
    // BasicMenuClick and the fixed indexes below.
    static const TDef defs[18] = {
        {"&Сетка", 1, "Показать / скрыть сетку", true},
        {"&Метки", 2, "Показать / скрыть метки оси", true},
        {"&Рамка", 3, "Показать / скрыть рамку", true},
        {"&Визир", 4, "Разрешить / запретить использовать визир при масштабировании", true},
        {"&Значки", 5, "Показывать постоянно / автоскрывать элементы управления осью", true},
        {"Н&азвание", 6, "Показать / скрыть название оси и графика", true},
        {"-", -1, "", false},
        {"Ось с&лева", 7, "Разместить ось вдоль левой границы экрана", true},
        {"Ось с&права", 8, "Разместить ось вдоль правой границы экрана", true},
        {"-", -1, "", false},
        {"Параметры си&гнала", 9, "Показать / скрыть информацию об общих параметрах сигнала", true},
        {"Параметры мар&керов", 10,
         "Показать / скрыть информацию о параметрах сигнала под маркерами", true},
        {"-", -1, "", false},
        {"Растянуть &ось", 11,
         "Максимально растянуть выбранную ось и сжать до минимума прочие видимые оси", false},
        {"-", -1, "", false},
        {"&Толщина линии", -1, "Выберите толщину линии графика", false},
        {"&Цвет…", -1, "Выберите цвет оси и графика", false},
        {"&Настройка…", -1, "Открыть окно настройки", false},
    };
    for (int i = 0; i < 18; ++i) {
        const TDef& d = defs[i];
        // Separators get no handler, and neither does item 15, which only opens the submenu of
        // widths. Other items send their position times 256, so item 13 sends 3328.
        const bool command = d.caption[0] != '-' && i != 15;
        TMenuItem& item = AddItem(root, d.caption, std::string(d.hint) + (d.suffix ? a : ""),
                                  command ? cmd(i * 256) : TMenuItem::TClickHandler{});
        if (d.key >= 0) item.SetShortCut(AxisShortCuts[d.key]);
        if (i <= 5 || i == 10 || i == 11) item.Tag = kCheckBoxTag;
        if (i == 7 || i == 8) {
            item.SetRadioItem(true);
            item.SetGroupIndex(1);
        }
    }
    root.Items(13)->SetBitmap(MenuPicture("PM_STRETCH"));
    root.Items(15)->SetBitmap(MenuPicture("PM_LINE_WIDTH"));
    root.Items(16)->SetBitmap(MenuPicture("PM_COLOR"));
    root.Items(17)->SetBitmap(BoxMenuBitmap(bmBlockSetup));
    TMenuItem& width = *root.Items(15);
    for (int k = 0; k < 5; ++k) {
        const std::string px = std::to_string(k + 1) + " px";
        // The low byte is the width minus one: the 5 px item sends 15 * 256 + 4, and
        // BasicMenuClick adds the one back.
        TMenuItem& item = AddItem(width, px, "Установить толщину линии графика равной " + px + a,
                                  cmd(15 * 256 + k));
        item.SetBitmap(WidthBar(k + 1));
    }
    qAddPostRoutine(FreeAxisMenus);
}

// The menu is shared, so every check mark, visibility flag and changing hint has to be set anew
// from the given tool; anything left out would still show the state of the previous axis.
void TBasicPopupMenu::Prepare(TAxisControlToolEx* tool) {
    target_ = tool;
    TMenuItem& root = menu_->Items();
    root.Items(0)->SetChecked(tool->VisibleGrid());
    root.Items(1)->SetChecked(tool->VisibleLabel());
    root.Items(2)->SetChecked(tool->VisibleFrame());
    root.Items(3)->SetChecked(tool->VisibleZoomViewfinder);
    root.Items(4)->SetChecked(tool->VisibleMarker());
    root.Items(5)->SetChecked(tool->VisibleCaptionBox());
    // Only the chosen side is set here; items 7 and 8 were put in one radio group by the
    // constructor.
    root.Items(tool->AxisLayout() == alRight ? 8 : 7)->SetChecked(true);
    root.Items(10)->SetChecked(tool->VisibleSignalBox());
    root.Items(11)->SetChecked(tool->VisibleMarkerBox());
    const TBasicMenuItems shown = tool->VisibleBasicPM;
    for (int i = 0; i < 18; ++i) {
        // Positions 16 and 17 are not the bit numbers of colour and setup, so these two are
        // translated; the other positions serve directly as bit numbers, separators included.
        const int kind = i == 16 ? bmColor : i == 17 ? bmSetup : i;
        root.Items(i)->SetVisible(shown & Item(static_cast<TBasicMenuItem>(kind)));
    }
    TMenuItem& width = *root.Items(15);
    for (int k = 0; k < 5; ++k) {
        // A series width outside 1 to 5 leaves all five items unchecked.
        width.Items(k)->SetChecked(tool->SeriesWidth() == k + 1);
        width.Items(k)->SetVisible(shown & Item(static_cast<TBasicMenuItem>(bmWidth1 + k)));
    }
    root.Items(17)->Hint =
        std::string("Открыть окно настройки") +
        (tool->EnabledActionGroup ? ". По текущей оси установить для всех: масштаб +Alt, "
                                    "смещение нуля +Ctrl, сдвиг нуля +Shift"
                                  : "");
}

void BasicMenuSelect(TAxisControlToolEx* tool, int command, TShiftState shift) {
    if (!tool) return;
    const int item = command >> 8;
    // Stretching, colour and setup act on the clicked axis alone, even with Ctrl held.
    const bool allAxes = (shift & ssCtrl) && item != 13 && item != 16 && item != 17;
    // With group actions enabled, setup plus a modifier copies settings between axes instead of
    // opening the setup window. Keys combine: Ctrl with Alt requests agShift and agScale together.
    // The hint set in Prepare describes the same key mapping and must change along with it.
    if (item == 17 && tool->EnabledActionGroup && (shift & ssKeys)) {
        TActionGroups action = 0;
        if (shift & ssCtrl) action |= agShift;
        if (shift & ssShift) action |= agDrift;
        if (shift & ssAlt) action |= agScale;
        // The list is collected before DoGroupEvent, so it is already filled when that call runs.
        // Its size is tested only afterwards, and applying needs at least two tools.
        tool->GroupList = tool->CollectAxisTools(true, false);
        tool->DoGroupEvent(action);
        if (tool->GroupList.size() >= 2) tool->ApplySDSToList(action, nullptr);
        return;
    }
    BasicMenuClick(tool, command, allAxes);
}

void BasicMenuClick(TAxisControlToolEx* tool, int command, bool allAxes) {
    if (!tool) return;
    const int kind = BasicItemOf(command);
    // Commands that name no item, or an item the clicked tool does not offer, end here before any
    // axis is touched.
    if (kind < 0 || !(tool->VisibleBasicPM & Item(static_cast<TBasicMenuItem>(kind)))) return;
    const int item = command >> 8;
    const TToolRepaintHold held(tool->Tools());
    for (TAxisControlToolEx* t : Targets(tool, allAxes)) {
        if (!t->EnabledBasicPM) continue;
        // The clicked tool offering the item is not enough for the toggles and the side choice:
        // each target must offer it too.
        const bool own = t->VisibleBasicPM & Item(static_cast<TBasicMenuItem>(kind));
        const bool first = t == tool;
        switch (item) {
            case 0:
                // The first target flips its own state and later ones copy the result, so the axes
                // end up alike instead of each being inverted. If the clicked grid is on and
                // another is off, both end up off.
                if (own) t->SetVisibleGrid(first ? !t->VisibleGrid() : tool->VisibleGrid());
                break;
            case 1:
                if (own) t->SetVisibleLabel(first ? !t->VisibleLabel() : tool->VisibleLabel());
                break;
            case 2:
                if (own) t->SetVisibleFrame(first ? !t->VisibleFrame() : tool->VisibleFrame());
                break;
            case 3:
                if (own)
                    t->VisibleZoomViewfinder =
                        first ? !t->VisibleZoomViewfinder : tool->VisibleZoomViewfinder;
                break;
            case 4:
                if (own) t->SetVisibleMarker(first ? !t->VisibleMarker() : tool->VisibleMarker());
                break;
            case 5:
                if (own)
                    t->SetVisibleCaptionBox(first ? !t->VisibleCaptionBox()
                                                  : tool->VisibleCaptionBox());
                break;
            case 7:
            case 8:
                if (own) t->SetAxisLayout(item == 7 ? alLeft : alRight);
                break;
            case 10:
                if (own)
                    t->SetVisibleSignalBox(first ? !t->VisibleSignalBox()
                                                 : tool->VisibleSignalBox());
                break;
            case 11:
                if (own)
                    t->SetVisibleMarkerBox(first ? !t->VisibleMarkerBox()
                                                 : tool->VisibleMarkerBox());
                break;
            case 13:
                t->AlignAxis(3);
                break;
            case 15:
                t->SetSeriesWidth(static_cast<std::uint8_t>((command & 0xFF) + 1));
                break;
            case 16:
                if (tool->OnSelectColor) {
                    tool->OnSelectColor(tool);
                } else if (SelectColorDialog) {
                    TColor c = tool->Color();
                    // The dialog starts from the clicked tool's colour, and a cancelled choice
                    // changes nothing.
                    if (SelectColorDialog(c)) t->SetColor(c);
                }
                break;
            case 17:
                if (t->OnSetup) t->OnSetup(t);
                break;
            default:
                break;
        }
    }
}

// ---- Zero popup ----

namespace {
// Drift step as a share of the axis span, indexed directly by menu position. The first ten entries
// only pad the table, and position 13 is the reset, which ZeroMenuClick handles before reading it.
constexpr double kDriftShare[17] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -0.5, -0.1, 0, 0.1, 0.5, 1};
}  // namespace

TZeroPopupMenu& TZeroPopupMenu::Instance() {
    static TZeroPopupMenu m;
    return m;
}

TZeroPopupMenu::TZeroPopupMenu() : menu_(std::make_unique<TPopupMenu>()) {
    menu_->SetOwnerDraw(true);
    const std::string a(kApplyAll);
    const auto cmd = [this](int index) {
        return [this, index](TMenuItem&) {
            if (TAxisControlToolEx* t = target_) ZeroMenuSelect(t, index, KeyboardShiftState());
        };
    };
    TMenuItem& root = menu_->Items();
    // Item i lands at position i - 1 and sends that same number, so "30/70" is command 2.
    for (int i = 1; i <= 9; ++i) {
        char caption[16];
        std::snprintf(caption, sizeof caption, "%d/%d", 10 * i, 100 - 10 * i);
        TMenuItem& item = AddItem(
            root, caption,
            std::string(i == 5 ? "Сбросить смещение нуля" : "Установить заданное смещение нуля") +
                a,
            cmd(i - 1));
        if (i == 5) item.SetShortCut(AxisShortCuts[26]);
    }
    root.Items(0)->SetBitmap(MenuPicture("PM_SHIFT_UP"));
    root.Items(4)->SetBitmap(MenuPicture("PM_SHIFT_UNDO"));
    root.Items(8)->SetBitmap(MenuPicture("PM_SHIFT_DOWN"));
    // The separator takes position 9, which puts the drift items at 10 to 16; ZeroMenuClick
    // rejects 9 for this reason.
    AddItem(root, "-", "");
    const char* captions[7] = {"-100%", "-50%", "-10%", "&Сброс", "+10%", "+50%", "+100%"};
    for (int k = 0; k < 7; ++k) {
        const int index = 10 + k;
        // Position 13 is the reset and its caption is no amount, so it cannot be built into the
        // general phrase.
        const std::string hint = index == 13 ? "Сбросить сдвиг нуля"
                                             : "Сдвинуть ноль на " + std::string(captions[k]) +
                                                   " относительно размаха оси";
        AddItem(root, captions[k], hint + a, cmd(index));
    }
    root.Items(11)->SetShortCut(AxisShortCuts[27]);
    root.Items(13)->SetShortCut(AxisShortCuts[29]);
    root.Items(15)->SetShortCut(AxisShortCuts[28]);
    root.Items(10)->SetBitmap(MenuPicture("PM_DRIFT_UP"));
    root.Items(13)->SetBitmap(MenuPicture("PM_DRIFT_UNDO"));
    root.Items(16)->SetBitmap(MenuPicture("PM_DRIFT_DOWN"));
    qAddPostRoutine(FreeAxisMenus);
}

void ZeroMenuSelect(TAxisControlToolEx* tool, int index, TShiftState shift) {
    ZeroMenuClick(tool, index, shift & ssCtrl);
}

void ZeroMenuClick(TAxisControlToolEx* tool, int index, bool allAxes) {
    // Accepts positions 0 to 8 for the shift and 10 to 16 for the drift.
    if (!tool || index < 0 || index > 16 || index == 9) return;
    const TToolRepaintHold held(tool->Tools());
    for (TAxisControlToolEx* t : Targets(tool, allAxes)) {
        if (!t->EnabledZeroPM) continue;
        if (index <= 8)
            t->SetShift(t->Inverted() ? (9 - index) / 10.0 : (index + 1) / 10.0);
        else if (index == 13)
            t->SetDrift(0);
        else
            t->SetDrift(t->Drift() + kDriftShare[index] * (t->AxisMaximum() - t->AxisMinimum()));
    }
}

}  // namespace vx::axisctl

namespace vx {

void TAxisControlToolEx::ShowBasicPopupMenu(TPoint screenPoint) {
    axisctl::TBasicPopupMenu& m = axisctl::TBasicPopupMenu::Instance();
    m.Prepare(this);
    // The handler runs after Prepare and before the popup, so it can adjust the items for this
    // showing; the next Prepare sets their checks and visibility again.
    if (OnBasicPopupMenu) OnBasicPopupMenu(this);
    m.Menu().PopupNonModal(screenPoint, TPM_LEFTALIGN, {});
}

void TAxisControlToolEx::ShowZeroPopupMenu(int x, int y) {
    axisctl::TZeroPopupMenu& m = axisctl::TZeroPopupMenu::Instance();
    // Prepare comes first because the shared menu may still be aimed at another axis.
    m.Prepare(this);
    if (OnZeroPopupMenu) OnZeroPopupMenu(this);
    m.Menu().PopupNonModal({x, y}, TPM_LEFTALIGN, {});
}

}  // namespace vx
