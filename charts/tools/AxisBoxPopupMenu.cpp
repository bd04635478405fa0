/*
 * Builds one popup menu out of constant tables, shows a box's state in it and carries a choice
 * back to that box or to the boxes of every axis tool. A table row's position is its command
 * number, which Prepare, SwitchOf and the boxes' own menu options rely on too. Instance builds the
 * menu and Prepare then makes a box the target. A click handler passes the target and the keyboard
 * state to BoxMenuSelect, which sends hiding to the axis menu and the rest to BoxMenuClick. There
 * the new state is worked out once, from the target, and then written.
 */
#include "charts/tools/AxisBoxPopupMenu.h"

#include <QCoreApplication>
#include <string>

#include "charts/framework/BoxResources.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisPopupMenus.h"
#include "charts/tools/AxisPrmBox.h"
#include "charts/tools/AxisResources.h"
#include "toolkit/Pictures.h"

namespace vx::axisbox {

namespace {

constexpr std::string_view kApplyAll =
    ". Применить настройку ко всем элементам - выберете пункт меню удерживая Ctrl";
constexpr std::string_view kPrefix = "pmAxisBox";
constexpr std::int32_t kCheckBoxTag = 0x800000;

// One menu row. A caption of just "-" makes a separator, and suffix adds the sentence about Ctrl
// to the hint.
struct TItemDef {
    const char* name;
    const char* caption;
    const char* picture;  // "" none; "#n" a shared box picture
    const char* hint;
    bool suffix;
};

// The index of a row is the high part of its command. Rows 0 to 16 except separator 7 double as
// the option numbers given to GetMenuOption and SetMenuOption, 18 and 19 are the locks, and 20,
// 22, 23 and 24 have constants in the header. Inserting or moving a row means changing all of
// these together.
constexpr TItemDef kRoot[kBoxMenuItemCount] = {
    {"_Maximum", "М&аксимум сигнала", "PM_SHOW_MAX",
     "Показать / скрыть максимальное значение сигнала", true},
    {"_Minimum", "М&инимум сигнала", "PM_SHOW_MIN",
     "Показать / скрыть минимальное значение сигнала", true},
    {"_DC", "П&остоянная составляющая", "PM_SHOW_CONST",
     "Показать / скрыть значение постоянной составляющей сигнала", true},
    {"_AC", "П&еременная составляющая", "PM_SHOW_VARIA",
     "Показать / скрыть значение переменной составляющей сигнала", true},
    {"_Freq", "&Частота сигнала", "PM_SHOW_FREQ",
     "Показать / скрыть усредненное значение частоты сигнала", true},
    {"_Duty", "Коэ&ффициент заполнения", "PM_SHOW_DUTY",
     "Показать / скрыть усредненное значение коэффициента заполнения импульсов сигнала", true},
    {"_Timp", "&Длительность импульса", "PM_SHOW_TIMP",
     "Показать / скрыть усредненное значение длительности импульсов сигнала", true},
    {"_miSeparator1", "-", "", "", false},
    {"_ImpH", "Импульсы в&ысокого уровня", "PM_SHOW_IMPH",
     "Считать высокий уровень импульсом (положительный), низкий - паузой", true},
    {"_ImpL", "Импульсы низко&го уровня", "PM_SHOW_IMPL",
     "Считать низкий уровень импульсом (отрицательный), высокий - паузой", true},
    {"_M1", "Амплитуда под маркером &1", "PM_SHOW_M1",
     "Показать / скрыть значение амплитуды сигнала под маркером 1", true},
    {"_M2", "Амплитуда под маркером &2", "PM_SHOW_M2",
     "Показать / скрыть значение амплитуды сигнала под маркером 2", true},
    {"_M1M2", "&Разность амплитуд", "PM_SHOW_M1M2",
     "Показать / скрыть разность амплитуд сигнала под маркерами", true},
    {"_Number", "Н&омер", "PM_SHOW_NUMBER", "Показать / скрыть порядковый номер оси", true},
    {"_Caption", "Н&азвание", "PM_SHOW_CAPTION", "Показать / скрыть текст названия оси", true},
    {"_Horizontal", "&Горизонтально", "PM_ALIGNMENT_HR",
     "Установить горизонтальное направление текста", true},
    {"_Vertical", "Вер&тикально", "PM_ALIGNMENT_VR", "Установить вертикальное направление текста",
     true},
    {"_miSeparator2", "-", "", "", false},
    {"_LockMove", "Зафиксировать &положение", "#0", "Запретить / разрешить перемещать блок", true},
    {"_LockSize", "Зафиксировать ра&змер", "#1", "Запретить / разрешить изменять размеры блока",
     true},
    {"_HideBlock", "&Скрыть блок", "#2", "Скрыть соответствующий блок", true},
    {"_miSeparator3", "-", "", "", false},
    {"_Anchors", "При&вязать блок", "",
     "Выберете параметры привязки блока (сохранение расстояния к выбранному краю рамки при "
     "изменении размеров экрана)",
     false},
    {"_Snap", "При&клеивать блок", "", "Выберете параметры приклеивания блока", false},
    {"_BoxSetup", "&Настройка блока…", "#11", "Открыть окно настройки блока", false},
};

// Rows 2 to 5 are the four edges and must keep the order of kAnchorBits; row 1 is a separator.
constexpr TItemDef kAnchors[6] = {
    {"_AnchorAuto", "&Автоматически", "#3", "Автоматически определить край рамки", true},
    {"_miSeparator4", "-", "", "", false},
    {"_AnchorLeft", "К &левому краю", "#4", "Привязать блок к левому краю рамки", true},
    {"_AnchorTop", "К &верхнему краю", "#5", "Привязать блок к верхнему краю рамки", true},
    {"_AnchorRight", "К &правому краю", "#6", "Привязать блок к правому краю рамки", true},
    {"_AnchorBottom", "К &нижнему краю", "#7", "Привязать блок к нижнему краю рамки", true},
};

// The order is repeated in SwitchOf and in Prepare, so the three must change together.
constexpr TItemDef kSnap[4] = {
    {"_SnapBounds", "К границам &экрана", "#8", "Приклеивать блок к границам экрана", true},
    {"_SnapChartRect", "К границам &рамки", "#9", "Приклеивать блок к границам рамки", true},
    {"_SnapRect", "К смежному &блоку", "#10",
     "Приклеивать блок к смежному блоку (только при перемещении и смене размеров)", true},
    {"_SnapAxis", "К связанной &оси", "PM_SNAP_AXIS",
     "Приклеивать блок к связанной оси (автоперемещении блока при перемещении оси)", true},
};

// Indexed by sub-index minus 2: the right edge is row 4 of kAnchors, so it takes entry 2, akRight.
constexpr TAnchors kAnchorBits[4] = {akLeft, akTop, akRight, akBottom};

TMenuItem& AddDef(TMenuItem& parent, const TItemDef& d, int command) {
    const bool line = d.caption[0] == '-' && d.caption[1] == 0;
    const bool parentItem = command == kItemAnchors * 256 || command == kItemSnap * 256;
    TMenuItem::TClickHandler click;
    if (!line && !parentItem)
        click = [command](TMenuItem&) {
            // The box is looked up at the click, not when the menu is built, because one menu
            // serves many boxes. The target is a QPointer and turns null when its box is
            // destroyed, in which case the click does nothing.
            if (TCustomAxisPrmBox* box = TBoxPopupMenu::Instance().Target())
                BoxMenuSelect(box, command, KeyboardShiftState());
        };
    const std::string hint = std::string(d.hint) + (d.suffix ? std::string(kApplyAll) : "");
    // "#11" gives shared picture 11. Other names give -1 and are looked up in the registry below;
    // an empty name leads to neither.
    const int shared = d.picture[0] == '#' ? std::stoi(d.picture + 1) : -1;
    TMenuItem& item = AddBoxMenuItem(parent, kPrefix, d.name, d.caption, hint, shared, click);
    if (d.picture[0] != 0 && shared < 0)
        if (const TNamedPicture* pic = FindPicture(d.picture)) item.SetBitmap(pic->Picture);
    return item;
}

// The owner comes first and is skipped in the list, so it is not handled twice. Without allAxes
// the result holds the owner at most, and it is empty for a box that has no tool.
std::vector<TAxisControlToolEx*> TargetTools(TCustomAxisPrmBox* box, bool allAxes) {
    std::vector<TAxisControlToolEx*> out;
    TAxisControlToolEx* owner = box->OwnerTool();
    if (owner) out.push_back(owner);
    TChartToolsEx* list = box->Tools();
    if (!allAxes || !list) return out;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* t = dynamic_cast<TAxisControlToolEx*>(list->GetItem(i)); t && t != owner)
            out.push_back(t);
    return out;
}

std::vector<TCustomAxisPrmBox*> BoxesOf(TAxisControlToolEx* t) {
    return t->Boxes();
}

// Returns the address of the flag inside the box, so the caller can read it and write it. Which
// flag it is depends on the command alone: 23 * 256 + 2 = 5890 gives SnapToRect in whichever box
// is passed. Null means that the command is not a plain switch.
bool* SwitchOf(TCustomAxisPrmBox& b, int command) {
    switch (command) {
        case 18 * 256:
            return &b.EnabledMove;
        case 19 * 256:
            return &b.EnabledSize;
        case kItemAnchors * 256:
            return &b.AutoAnchors;
        case kItemSnap * 256 + 0:
            return &b.SnapToBounds;
        case kItemSnap * 256 + 1:
            return &b.SnapToChartRect;
        case kItemSnap * 256 + 2:
            return &b.SnapToRect;
        case kItemSnap * 256 + 3:
            return &b.SnapToPoint;
        default:
            return nullptr;
    }
}

}  // namespace

// Drops the menu but keeps the singleton and its target, so the next Instance() builds a new menu.
void FreeBoxPopupMenu() {
    TBoxPopupMenu::Instance().menu_.reset();
}

// Call this before using the menu: Menu() and Prepare dereference menu_ without a check, and it is
// filled here.
TBoxPopupMenu& TBoxPopupMenu::Instance() {
    static TBoxPopupMenu m;
    if (!m.menu_) {
        // Built on first use (and again should a test have freed it).
        InitBoxMenuBitmaps();
        // Must come before the items are added, since AddDef looks the pictures up by name while
        // it builds them.
        RegisterBoxMenuPictures();
        m.menu_ = std::make_unique<TPopupMenu>();
        m.menu_->SetOwnerDraw(true);
        TMenuItem& root = m.menu_->Items();
        for (int i = 0; i < kBoxMenuItemCount; ++i) {
            TMenuItem& item = AddDef(root, kRoot[i], i * 256);
            // The tag marks the rows that switch on and off. The radio rows in this range get it
            // too and lose it again just below.
            if (i <= 16 || i == 18 || i == 19) item.Tag = kCheckBoxTag;
            // Two exclusive pairs: pulse level (8, 9) in group 1 and text direction (15, 16) in
            // group 2. Separate groups keep a choice in one pair from clearing the other.
            if (i == 8 || i == 9 || i == 15 || i == 16) {
                item.SetRadioItem(true);
                item.SetGroupIndex(i <= 9 ? 1 : 2);
                item.Tag = 0;
            }
        }
        // The submenus hang on root rows found by index, so the loop above has to be finished
        // first.
        TMenuItem& anchors = *root.Items(kItemAnchors);
        for (int k = 0; k < 6; ++k) AddDef(anchors, kAnchors[k], kItemAnchors * 256 + k);
        TMenuItem& snap = *root.Items(kItemSnap);
        for (int k = 0; k < 4; ++k) AddDef(snap, kSnap[k], kItemSnap * 256 + k).Tag = kCheckBoxTag;
        anchors.Items(0)->Tag = kCheckBoxTag;
        for (int k = 2; k < 6; ++k) anchors.Items(k)->Tag = kCheckBoxTag;
        // Qt runs this routine while the application object is being destroyed. Without it the
        // menu would live on until the static objects are destroyed, after main has returned.
        qAddPostRoutine(FreeBoxPopupMenu);
    }
    return m;
}

TBoxPopupMenu::TBoxPopupMenu() = default;

TCustomAxisPrmBox* TBoxPopupMenu::Target() const {
    return target_;
}

// A number below 256 is a root index; from 256 on, the high part picks the root row and the low
// byte the sub-item. So 23 is the sticking row itself, while 23 * 256 + 2 is its third sub-item.
// Returns null while no menu is built.
TMenuItem* TBoxPopupMenu::Item(int command) const {
    if (!menu_) return nullptr;
    TMenuItem* item = menu_->Items().Items(command < 256 ? command : command >> 8);
    if (command >= 256 && item) item = item->Items(command & 0xFF);
    return item;
}

// Loads the shared menu with the state of this box, so it has to run before each showing. The box
// must not be null.
void TBoxPopupMenu::Prepare(TCustomAxisPrmBox* box) {
    target_ = box;
    TMenuItem& root = menu_->Items();
    for (int i = 0; i <= 16; ++i)
        if (i != 7) root.Items(i)->SetChecked(box->GetMenuOption(i));
    // The rows speak of locking while the box stores permission, hence the negation: EnabledMove
    // false shows a check mark.
    root.Items(18)->SetChecked(!box->EnabledMove);
    root.Items(19)->SetChecked(!box->EnabledSize);
    TMenuItem& anchors = *root.Items(kItemAnchors);
    anchors.Items(0)->SetChecked(box->AutoAnchors);
    for (int k = 0; k < 4; ++k) {
        TMenuItem& a = *anchors.Items(k + 2);
        // While the edge is chosen automatically the four edge rows are greyed and unchecked. The
        // bits in Anchors are left alone, so they show again once AutoAnchors is off.
        a.SetEnabled(!box->AutoAnchors);
        a.SetChecked(!box->AutoAnchors && (box->Anchors & kAnchorBits[k]));
    }
    TMenuItem& snap = *root.Items(kItemSnap);
    snap.Items(0)->SetChecked(box->SnapToBounds);
    snap.Items(1)->SetChecked(box->SnapToChartRect);
    snap.Items(2)->SetChecked(box->SnapToRect);
    snap.Items(3)->SetChecked(box->SnapToPoint);
    // The box decides here which of its own rows appear. The loop after it shows the root rows
    // from 17 on whatever the box did, but leaves the submenus alone, so a sub-item hidden by the
    // box stays hidden.
    box->PreparePopupMenu();
    for (int i = 17; i < kBoxMenuItemCount; ++i) root.Items(i)->SetVisible(true);
}

void BoxMenuSelect(TCustomAxisPrmBox* box, int command, TShiftState shift) {
    if (!box) return;
    const int item = command >> 8;
    if (item == kItemHideBlock) {
        // Hidden through the axis popup's own item, so Ctrl hides the box on every axis.
        static constexpr int kAxisItem[3] = {axisctl::bmCaption, axisctl::bmSignalBox,
                                             axisctl::bmMarkerBox};
        // Kind() indexes the table, so the kinds must run caption, signal, marker from 0. A box
        // without a tool is not hidden this way.
        if (TAxisControlToolEx* owner = box->OwnerTool())
            axisctl::BasicMenuSelect(owner, kAxisItem[box->Kind()] * 256, shift);
        return;
    }
    // Ctrl is ignored for the setup row, because BoxMenuClick would otherwise call OnBoxSetup of
    // the same box once for each axis tool.
    BoxMenuClick(box, command, (shift & ssCtrl) && item != kItemBoxSetup);
}

void BoxMenuClick(TCustomAxisPrmBox* box, int command, bool allAxes) {
    if (!box) return;
    const int item = command >> 8, sub = command & 0xFF;
    TChartToolsEx* list = box->Tools();
    const bool autoRepaint = list && list->AutoRepaint;
    // Held off while several boxes change; the earlier setting is kept and put back at the end.
    if (list) list->SetAutoRepaint(false);
    const std::vector<TAxisControlToolEx*> tools = TargetTools(box, allAxes);
    // The new state is taken from the clicked box before anything changes.
    const bool option = item <= 16 && !box->GetMenuOption(item);
    bool* own = SwitchOf(*box, command);
    // Fixed before the loop since the clicked box is itself among the targets. The boxes get this
    // one value and are not toggled one by one: if the clicked box is on and others are mixed,
    // they all end up off.
    const bool switched = own && !*own;
    const bool anchorIndex = item == kItemAnchors && sub >= 2 && sub <= 5;
    const TAnchors bit = anchorIndex ? kAnchorBits[sub - 2] : 0;
    const bool anchorOn = anchorIndex && !(box->Anchors & bit);
    // Changes a single edge bit and keeps the others, so boxes with different anchors still differ
    // in the remaining edges.
    const auto applyAnchor = [&](TCustomAxisPrmBox& b) {
        b.Anchors = anchorOn ? (b.Anchors | bit) : (b.Anchors & ~bit);
    };
    if (tools.empty()) {
        // A box without a tool: it alone.
        if (item <= 16) box->SetMenuOption(item, option);
        if (own) *own = switched;
        if (anchorIndex) applyAnchor(*box);
    }
    for (TAxisControlToolEx* t : tools) {
        if (item <= 16 && item != 7) {
            if (allAxes) {
                // The same index goes to each kind of box, so a box has to ignore options that are
                // not its own, as the caption box does outside 13 to 16.
                for (TCustomAxisPrmBox* b : BoxesOf(t)) b->SetMenuOption(item, option);
            } else {
                box->SetMenuOption(item, option);
            }
        } else if (own) {
            if (allAxes) {
                // own points into the clicked box, so the flag is looked up again for each box.
                // The result is not null here, because the same command has already given a flag.
                for (TCustomAxisPrmBox* b : BoxesOf(t)) *SwitchOf(*b, command) = switched;
            } else {
                *own = switched;
            }
        } else if (anchorIndex) {
            if (allAxes) {
                for (TCustomAxisPrmBox* b : BoxesOf(t)) applyAnchor(*b);
            } else {
                applyAnchor(*box);
            }
        } else if (item == kItemBoxSetup) {
            if (box->OnBoxSetup) box->OnBoxSetup(box);
        }
        if (!allAxes) break;
    }
    if (list) {
        // Marked before repainting is allowed again. If AutoRepaint was off at the start it stays
        // off, and the mark remains for a later repaint.
        list->RepaintPending = true;
        if (autoRepaint) list->SetAutoRepaint(true);
    }
}

}  // namespace vx::axisbox
