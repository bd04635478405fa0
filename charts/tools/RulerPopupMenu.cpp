/*
 * Builds the one right-click menu shared by the rulers and their boxes from constant tables, and
 * turns a chosen item into a 16-bit command. The constructor registers the pictures, then Build
 * walks the tables and wires the items to Click and to this object as their painter. Click derives
 * the command from an item's index in the tree, so the row order of the tables is the command
 * numbering and has to agree with the rm constants in the header. The instance sits in MenuSlot,
 * is made on demand by Instance and dropped by Free.
 */
#include "charts/tools/RulerPopupMenu.h"

#include <QCoreApplication>
#include <string>

#include "charts/framework/BoxResources.h"
#include "charts/framework/MenuEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "charts/tools/RulerPoint.h"
#include "charts/tools/RulerSatellite.h"
#include "charts/tools/RulerToolEx.h"
#include "charts/tools/RulerVtToolEx.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

// Starts with a full stop because Build appends it directly to a row's hint; hints of rows with
// ctrl set therefore end without one.
constexpr std::string_view kApplyAll =
    ". Применить ко всем точкам - выберете пункт меню удерживая Ctrl";

struct TItemDef {
    // Becomes the item's Name unchanged, leading underscore included.
    const char* suffix;
    const char* caption;  // "-" a separator
    const char* picture;  // "" none; "#n" a shared box picture; "@n" a valve icon
    const char* hint;
    // Changes the hint text alone; Click does not look at the key.
    bool ctrl = false;  // the hint tells about Ctrl
    bool radio = false;
    // Tells the radio sets of one submenu apart; plain rows keep 0 as well.
    int group = 0;
    std::int32_t tag = 0;
};

// Row n belongs to the TRulerMenuItem value n (row 12, "_Rpt", is rmRpt), so a row and its
// enumerator are added or moved together. The array bound rejects surplus rows at compile time,
// but a lacking row would compile and leave null strings at the end. "_List" and "_Autotune" get
// no children from Build.
const TItemDef kRoot[RulerMenuRootCount] = {
    {"_AlignHr", "&Горизонтально", "PM_ALIGN_BOX_HR",
     "Установить горизонтальную ориентации элементов блока (слева направо)"},
    {"_AlignVr", "Вер&тикально", "PM_ALIGN_BOX_VR",
     "Установить вертикальную ориентации элементов блока (сверху вниз)"},
    {"_PhaseDP", "&Мертвые точки", "PM_SHOW_DP", "Показать / скрыть разметку мертвых точек"},
    {"_PhaseName", "Название &фаз", "PM_SHOW_RPT_REMARK",
     "Показать / скрыть название фаз газораспределения"},
    {"_TransMore", "Прозрачность &выше", "PM_TRANS_MORE",
     "Увеличить прозрачность изображения на 5%"},
    {"_TransLess", "Прозрачность &ниже", "PM_TRANS_LESS",
     "Уменьшить прозрачность изображения на 5%"},
    {"_ShowMrBox", "Положение &маркеров", "PM_SHOW_MR_BOX",
     "Показать / скрыть информацию о положении маркеров в координатах линейки"},
    {"_ShowTbBox", "Таблица &углов", "PM_SHOW_TB_BOX",
     "Показать / скрыть таблицу углов открытия впускного и закрытия выпускного клапанов, и зоны "
     "перекрытия"},
    {"_ShowPhBox", "Таблица &фаз", "PM_SHOW_PH_BOX",
     "Показать / скрыть таблицу фаз газораспределения"},
    {"_ShowImBox", "&Эталон", "PM_SHOW_IM_BOX", "Показать / скрыть изображение эталона"},
    {"_Marking", "&Разметка", "", "Выберете параметры разметки"},
    {"_List", "Сп&исок", "", ""},
    {"_Rpt", "Контрольные &точки", "", "Выберете параметры контрольных точек"},
    {"_Autotune", "&Автоподстройка линейки", "",
     "Выберете параметры для автоподстройки шкалы и границ линейки"},
    {"_miSeparator1", "-", "", ""},
    {"_LockMove", "Зафиксировать &положение", "#0", "Запретить / разрешить перемещать блок"},
    {"_LockSize", "Зафиксировать ра&змер", "#1", "Запретить / разрешить изменять размеры блока"},
    {"_HideBlock", "&Скрыть блок", "#2", "Скрыть соответствующий блок"},
    {"_miSeparator2", "-", "", ""},
    {"_Anchors", "При&вязать блок", "",
     "Выберете параметры привязки блока (сохранение расстояния к выбранному краю рамки при "
     "изменении размеров экрана)"},
    {"_Snap", "При&клеивать блок", "", "Выберете параметры приклеивания блока"},
    {"_RulerSetup", "&Настройка линейки…", "#11", "Открыть окно настройки параметров линейки"},
};

// Rows 2 and 3 have to stay at rmMarkingCylinder and rmMarkingValveTime, because Build hangs a
// further level under each. The radio sets are group 0 for one or all cylinders, 1 for the zones
// and 2 for the engine speed. "_MarkingDP" in row 5 gives the command 10 * 256 + 5 = 2565.
const TItemDef kMarking[] = {
    {"_MarkingSingle", "&Один цилиндр", "",
     "Отображать разметку только для одного цилиндра (первого цилиндра)", false, true, 0},
    {"_MarkingTotal", "&Все цилиндры", "", "Отображать разметку для всех выбранных цилиндров",
     false, true, 0},
    {"_MarkingCylinder", "Разметка &цилиндров", "",
     "Выберете цилиндры, для которых необходимо отображать разметку"},
    {"_MarkingValveTime", "Разметка &моментов фаз", "",
     "Выберете моменты фаз, для которых необходимо отображать разметку"},
    {"_MarkingSeparator1", "-", "", ""},
    {"_MarkingDP", "Разметка мертвых &точек", "PM_SHOW_DP",
     "Показать / скрыть разметку мертвых точек"},
    {"_MarkingVT", "Разметка &фаз", "PM_SHOW_VT",
     "Показать / скрыть разметку фаз газораспределения"},
    {"_MarkingMove", "&Перемещение фаз", "PM_ENABLE_VT_MOVE",
     "Разрешить / запретить перемещать линии разметки фазы с помощью мыши"},
    {"_MarkingSeparator2", "-", "", ""},
    {"_MarkingArrow", "&Стрелки направление", "PM_SHOW_VT_ARROW",
     "Показать / скрыть стрелки указывающие направление движения клапана"},
    {"_MarkingIcon", "Пикто&граммы состояния", "PM_SHOW_VT",
     "Показать / скрыть пиктограммы определяющие текущее состояние клапанов"},
    {"_MarkingAbsAngle", "&Абсолютный угол", "PM_SHOW_ABS_ANGLE",
     "Показать / скрыть значение абсолютного угла фазы"},
    {"_MarkingRelAngle", "Относи&тельный угол", "PM_SHOW_VT_REL_ANGLE",
     "Показать / скрыть значение относительного угла фазы"},
    {"_MarkingNumber", "&Номер цилиндра", "PM_SHOW_CYLINDER_NUMBER",
     "Показать / скрыть номер цилиндра"},
    {"_MarkingSeparator3", "-", "", ""},
    {"_MarkingOpen", "Зоны от&крытия", "", "Показать / скрыть области зон открытия клапанов", false,
     true, 1},
    {"_MarkingOverlap", "Зоны п&ерекрытия", "", "Показать / скрыть области зон перекрытия клапанов",
     false, true, 1},
    {"_MarkingValid", "Допустимый &диапазон", "",
     "Показать / скрыть допустимые диапазоны моментов фаз", false, true, 1},
    {"_MarkingVvt", "Система &VVT", "",
     "Использовать допустимые диапазоны моментов фаз системы VVT"},
    {"_MarkingSeparator4", "-", "", ""},
    {"_MarkingRpmAvr", "Средн&ие обороты", "",
     "Показать / скрыть значение средней частоты вращения КВ (рассчитанной за полный рабочий цикл)",
     false, true, 2},
    {"_MarkingRpmCyl", "Мгновенн&ые обороты", "",
     "Показать / скрыть значение мгновенной частоты вращения КВ (рассчитанной за рабочий такт "
     "каждого цилиндра)",
     false, true, 2},
};

// Row, digit after "@" and tag are the same event number, in the order OC, OO, CO, CC that
// TRulerCycleInfo uses for its valve angles.
const TItemDef kValveTime[] = {
    {"_MarkingValveTimeOC", "Открытие выпускного клапана", "@0",
     "Показать / скрыть разметку открытий выпускного клапана", false, false, 0, 0},
    {"_MarkingValveTimeOO", "Открытие впускного клапана", "@1",
     "Показать / скрыть разметку открытий впускного клапана", false, false, 0, 1},
    {"_MarkingValveTimeCO", "Закрытие выпускного клапана", "@2",
     "Показать / скрыть разметку закрытий выпускного клапана", false, false, 0, 2},
    {"_MarkingValveTimeCC", "Закрытие впускного клапана", "@3",
     "Показать / скрыть разметку закрытий впускного клапана", false, false, 0, 3},
};

// Separators take an index too: "_RptRulValue" comes after three commands and a separator, so it
// is row 4 and gives 12 * 256 + 4 = 3076. An inserted row changes the commands of the rows after
// it.
const TItemDef kRpt[] = {
    {"_RptShow", "&Показать все точки", "PM_SHOW_RPT",
     "Показать все контрольные точки и разрешить соответствующие действия над ними"},
    {"_RptHide", "&Скрыть все точки", "PM_HIDE_RPT",
     "Скрыть все контрольные точки и запретить соответствующие действия над ними"},
    {"_RptDelete", "&Удалить все точки", "PM_DELETE_RPT", "Удалить все контрольные точки"},
    {"_RptSeparator1", "-", "", ""},
    {"_RptRulValue", "Значение &линейки", "PM_SHOW_RULER_VALUE",
     "Показать / скрыть позицию точки в координатах линейки", true},
    {"_RptAbsValue", "&Абсолютный угол", "PM_SHOW_ABS_ANGLE",
     "Показать / скрыть значение абсолютного угла точки", true},
    {"_RptRelValue", "&Относительный угол", "PM_SHOW_REL_ANGLE",
     "Показать / скрыть значение относительного угла точки", true},
    {"_RptRemark", "&Комментарий", "PM_SHOW_RPT_REMARK", "Показать / скрыть комментарий точки",
     true},
    {"_RptAxisValue", "Значение &вертикальной оси", "PM_SHOW_RPT_AXIS_VALUE",
     "Показать / скрыть позицию точки в координатах заданной вертикальной оси", true},
    {"_RptAxis", "В&ертикальная ось", "",
     "Выберете вертикальную ось, используемую для расчета позиции точки в координатах оси"},
    {"_RptSeparator2", "-", "", ""},
    {"_RptColor", "&Цвет фона точки…", "PM_COLOR", "Выберите цвет фона точки", true},
    {"_RptColorAsAxis", "&Использовать цвет оси", "PM_SHOW_RPT_COLOR_AS_AXIS",
     "Разрешить / запретить использовать в качестве цвета фона точки цвет выбранной вертикальной "
     "оси",
     true},
    {"_RptSetupDefault", "&Настройка по умолчанию…", "#11",
     "Открыть окно настройки параметров последующих добавляемых точек (настройка используемая по "
     "умолчанию)"},
};

const TItemDef kAnchors[] = {
    {"_AnchorAuto", "&Автоматически", "#3", "Автоматически определить край рамки"},
    {"_AnchorSeparator1", "-", "", ""},
    {"_AnchorLeft", "К &левому краю", "#4", "Привязать блок к левому краю рамки"},
    {"_AnchorTop", "К &верхнему краю", "#5", "Привязать блок к верхнему краю рамки"},
    {"_AnchorRight", "К &правому краю", "#6", "Привязать блок к правому краю рамки"},
    {"_AnchorBottom", "К &нижнему краю", "#7", "Привязать блок к нижнему краю рамки"},
};

// Row 0 gives 20 * 256 = 5120, the number its parent would give as well; they do not clash,
// because Click ignores an item with children.
const TItemDef kSnap[] = {
    {"_SnapBounds", "К границам &экрана", "#8", "Приклеивать блок к границам экрана"},
    {"_SnapChartRect", "К границам &рамки", "#9", "Приклеивать блок к границам рамки"},
    {"_SnapRuler", "К &линейке", "PM_SNAP_RULER", "Приклеивать блок к линейке"},
};

// Equals RulerCylinderMax, the most cylinders a firing order holds. The constants are separate and
// have to be changed together.
constexpr int kCylinderItems = 12;
// Base of the cylinder items' tags, 0x800000 to 0x80000B, well apart from the valve rows' 0 to 3.
constexpr std::int32_t kCylinderTag = 0x800000;
constexpr TShortCut kUp = 0x26;
constexpr TShortCut kDown = 0x28;

}  // namespace

// ---- The menu ----

namespace {

// A function-local static is constructed on the first call, so it does not depend on the
// initialisation order of other globals.
std::unique_ptr<TRulerPopupMenu>& MenuSlot() {
    static std::unique_ptr<TRulerPopupMenu> menu;
    return menu;
}

}  // namespace

// The post routine is registered once per process, however often the menu is freed and remade. Qt
// runs it while the application object is destroyed, so with an application object local to main
// the menu goes before static destruction.
TRulerPopupMenu& TRulerPopupMenu::Instance() {
    static const bool registered = [] {
        qAddPostRoutine(&TRulerPopupMenu::Free);
        return true;
    }();
    (void)registered;
    auto& menu = MenuSlot();
    // Null on the first call and again after Free. make_unique cannot reach the private
    // constructor, hence the plain new.
    if (!menu) menu.reset(new TRulerPopupMenu());
    return *menu;
}

// References from earlier Instance calls dangle afterwards. OnCommand goes with the instance, so a
// new one starts without a receiver.
void TRulerPopupMenu::Free() {
    MenuSlot().reset();
}

// Build resolves the pictures while it creates the items and silently skips a name it cannot find,
// so the picture registrations have to come first.
TRulerPopupMenu::TRulerPopupMenu() : menu_(std::make_unique<TPopupMenu>()) {
    InitBoxMenuBitmaps();
    RegisterRulerMenuPictures();
    RegisterRulerPointCursor();
    RegisterValveLineCursor();
    Build();
}

TRulerPopupMenu::~TRulerPopupMenu() = default;

// Works from the top down: a submenu is reached by its index in the level above, so that level has
// to be filled first. It runs once per instance, since a second run would append the items again.
void TRulerPopupMenu::Build() {
    menu_->SetOwnerDraw(true);
    // Makes one row an item under parent. The handler may capture this, because menu_ belongs to
    // this object and the items end with it.
    auto add = [this](TMenuItem& parent, const TItemDef& d) -> TMenuItem& {
        TMenuItem& item = parent.Add(d.caption, [this](TMenuItem& i) { Click(i); });
        item.Name = d.suffix;  // the shared menu has no name of its own
        item.Hint = d.hint;
        if (d.ctrl) item.Hint += kApplyAll;
        item.Painter = this;
        item.SetRadioItem(d.radio);
        item.SetGroupIndex(d.group);
        item.Tag = d.tag;
        // The first character selects the source: "#11" takes box picture 11, "@2" turns the
        // single digit 2 into a valve event, and other text is looked up by name.
        const std::string_view pic = d.picture;
        if (pic.empty()) return item;
        if (pic[0] == '#') {
            item.SetBitmap(BoxMenuBitmap(std::stoi(std::string(pic.substr(1)))));
        } else if (pic[0] == '@') {
            item.SetBitmap(ValveIcon(static_cast<TValveEvent>(pic[1] - '0')));
        } else if (const TNamedPicture* p = FindPicture(pic)) {
            item.SetBitmap(p->Picture);
        }
        return item;
    };
    TMenuItem& root = menu_->Items();
    for (const TItemDef& d : kRoot) add(root, d);
    root.Items(rmTransMore)->SetShortCut(kUp);
    root.Items(rmTransLess)->SetShortCut(kDown);
    TMenuItem& marking = *root.Items(rmMarking);
    for (const TItemDef& d : kMarking) add(marking, d);
    TMenuItem& cylinders = *marking.Items(rmMarkingCylinder);
    // These slots have no caption, name, hint or picture yet, so they bypass add; the tag tells
    // which slot, 0 to 11, an item is.
    for (int i = 0; i < kCylinderItems; ++i) {
        TMenuItem& item = cylinders.Add("", [this](TMenuItem& it) { Click(it); });
        item.Painter = this;
        item.Tag = kCylinderTag + i;
    }
    TMenuItem& valves = *marking.Items(rmMarkingValveTime);
    for (const TItemDef& d : kValveTime) add(valves, d);
    TMenuItem& rpt = *root.Items(rmRpt);
    for (const TItemDef& d : kRpt) add(rpt, d);
    for (const TItemDef& d : kAnchors) add(*root.Items(rmAnchors), d);
    for (const TItemDef& d : kSnap) add(*root.Items(rmSnap), d);
}

// Reverses Click's numbering: command 3076 is group 12, index 4, thus Item(12, 4). Index 0 means
// the first child, not the top-level item. Both indices have to exist, as the pointers are
// followed unchecked.
TMenuItem& TRulerPopupMenu::Item(int group, int index) const {
    TMenuItem* item = menu_->Items().Items(group);
    return index < 0 ? *item : *item->Items(index);
}

// Reads the item's place from the tree at the moment of the click, so an item inserted at run time
// shifts the commands of those behind it.
void TRulerPopupMenu::Click(TMenuItem& item) {
    if (!item.Enabled() || !item.Visible() || item.Count() > 0) return;
    const TMenuItem* root = &menu_->Items();
    const TMenuItem* parent = item.Parent();
    if (!parent) return;
    int group = 0, index = 0;
    if (parent == root) {
        group = root->IndexOf(&item);
    } else {
        // Cylinder and valve-time items end here: their grandparent is the marking item, not the
        // root.
        if (parent->Parent() != root) return;
        group = root->IndexOf(parent);
        index = parent->IndexOf(&item);
    }
    // A top-level item keeps index 0, so "_ShowMrBox" in row 6 gives 1536. The index has the low
    // byte to itself; a submenu of more than 256 items would run into the next group's numbers.
    // Without a receiver the choice is dropped.
    if (OnCommand) OnCommand(static_cast<std::uint16_t>(group * 256 + index));
}

// Passes the same icon width as DrawItem, so the measured width includes the icon column that is
// drawn.
void TRulerPopupMenu::MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) {
    MeasureMenuItemEx(item, canvas, width, nullptr, RulerMenuIconWidth, height);
}

void TRulerPopupMenu::DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) {
    DrawMenuItemEx(item, canvas, rect, nullptr, nullptr, true, selected, RulerMenuIconWidth);
}

}  // namespace vx
