/*
 * Builds one shared owner-drawn menu from static tables and sends its clicks to the commands last
 * given to Prepare. Everything is addressed by position: a root index from 0 and, under the
 * parents 9 to 13, a sub-index from 0 to 2. Instance makes the menu on first use, Prepare has to
 * run before it is shown for a bar, and Click joins the two indices into one command number. The
 * menu holds its target as a plain pointer, so a bar must call Unbind before its commands go away.
 */
#include "charts/tools/BarPopupMenu.h"

#include <QCoreApplication>
#include <algorithm>

#include "charts/framework/SelectedToolEx.h"
#include "charts/tools/BarMenuPictures.h"
#include "charts/tools/ScrollBarShortCuts.h"

namespace vx::cscb {

namespace {

constexpr const char* kMenuName = "BarPopupMenu";

// One menu row. The suffix completes the item's name after kMenuName, and an ampersand in the
// caption marks the access key. A null picture means no bitmap; a null caption, used in kSub,
// means that the text comes from the shared caption arrays.
struct TItemDef {
    const char* suffix;
    const char* caption;
    const char* picture;
    const char* hint;
};

// The position of a row is its identity: the same index selects the shortcut row, the enabled
// state, the visibility member and the command number. Inserting or moving a row therefore means
// changing all of these, along with the literal indices used below. A caption of "-" makes a
// separator, and the empty ones get no click handler here.
constexpr TItemDef kRoot[kChartMenuRootCount] = {
    {"_miHollowCross", "&Точный курсор", "PM_HOLLOW_CROSS",
     "Разрешить / запретить использовать точный курсор (маленький крестик)"},
    {"_miViewfinder", "В&изир", "PM_VIEWFINDER",
     "Разрешить / запретить отображать визир (две перпендикулярные линии на весь экран "
     "следующие за курсором)"},
    {"_miUser1", "", nullptr, ""},
    {"_miSeparator1", "-", nullptr, ""},
    {"_miSelectAll", "&Выделить все", "PM_SELECT_ALL", "Выделить весь сигнал"},
    {"_miSelectScreen", "В&ыделить экран", "PM_SELECT_SCREEN", "Выделить видимый на экране сигнал"},
    {"_miDeselect", "Сн&ять выделение", "PM_DESELECT",
     "Снять выделение с выделенного участка сигнала"},
    {"_miUser2", "", nullptr, ""},
    {"_miSeparator2", "-", nullptr, ""},
    {"_miCopySelect", "&Копировать выделенный участок", "PM_COPY_SELECT",
     "Выберите формат копирования выделенного участка сигнала в буфер обмена"},
    {"_miCopyScreen", "К&опировать экран", "PM_COPY_SCREEN",
     "Выберите формат копирования видимого на экране сигнала в буфер обмена"},
    {"_miExportSelect", "&Экспорт выделенного участка", "PM_EXPORT_SELECT",
     "Выберите формат экспорта выделенного участка сигнала"},
    {"_miExportScreen", "Экспо&рт экрана", "PM_EXPORT_SCREEN",
     "Выберите формат экспорта видимого на экране сигнала"},
    {"_miAddSelect", "&Добавить выделенный участок", "PM_ADD_SELECT",
     "Выберите целевого получателя данных"},
    {"_miUser3", "", nullptr, ""},
    {"_miSeparator3", "-", nullptr, ""},
    {"_miSaveSelect", "&Сохранить выделенный участок…", "PM_EXPORT_SELECT",
     "Сохранить выделенный участок сигнала в файле"},
    {"_miPrintSelect", "&Печать выделенного участка…", "PM_PRINT_SELECT",
     "Распечатать выделенный участок сигнала"},
    {"_miUser4", "", nullptr, ""},
    {"_miSetup", "&Настройка…", "PM_SETUP", "Открыть окно настройки"},
};

// Shared by both copy parents, 9 and 10, in the order bitmap, vector, text that kSub also follows.
constexpr const char* kCopyCaptions[3] = {"Как &растровый рисунок", "Как &векторный рисунок",
                                          "Как &текстовый блок"};
constexpr const char* kExportCaptions[3] = {"Как &растровый рисунок…", "Как &векторный рисунок…",
                                            "Как &текстовый блок…"};

// Sub-items of the parents 9..13.
constexpr TItemDef kSub[5][3] = {
    {{"_miCopySelectBmp", nullptr, "PM_COPY_SELECT_BMP",
      "Скопировать выделенный участок сигнала в буфер обмена в виде растрового рисунка"},
     {"_miCopySelectEmf", nullptr, "PM_COPY_SELECT_EMF",
      "Скопировать выделенный участок сигнала в буфер обмена в виде векторного рисунка"},
     {"_miCopySelectTxt", nullptr, "PM_COPY_SELECT_TXT",
      "Скопировать выделенный участок сигнала в буфер обмена в виде текстового блока"}},
    {{"_miCopyScreenBmp", nullptr, "PM_COPY_SELECT_BMP",
      "Скопировать видимый на экране сигнал в буфер обмена в виде растрового рисунка"},
     {"_miCopyScreenEmf", nullptr, "PM_COPY_SELECT_EMF",
      "Скопировать видимый на экране сигнал в буфер обмена в виде векторного рисунка"},
     {"_miCopyScreenTxt", nullptr, "PM_COPY_SELECT_TXT",
      "Скопировать видимый на экране сигнал в буфер обмена в виде текстового блока"}},
    {{"_miExportSelectBmp", nullptr, "PM_EXPORT_SELECT_BMP",
      "Сохранить выделенный участок сигнала в виде растрового рисунка (*.png, *.bmp)"},
     {"_miExportSelectEmf", nullptr, "PM_EXPORT_SELECT_EMF",
      "Сохранить выделенный участок сигнала в виде векторного рисунка (*.emf)"},
     {"_miExportSelectTxt", nullptr, "PM_EXPORT_SELECT_TXT",
      "Сохранить выделенный участок сигнала в виде текстового блока (*.txt)"}},
    {{"_miExportScreenBmp", nullptr, "PM_EXPORT_SELECT_BMP",
      "Сохранить видимый на экране сигнал в виде растрового рисунка (*.png, *.bmp)"},
     {"_miExportScreenEmf", nullptr, "PM_EXPORT_SELECT_EMF",
      "Сохранить видимый на экране сигнал в виде векторного рисунка (*.emf)"},
     {"_miExportScreenTxt", nullptr, "PM_EXPORT_SELECT_TXT",
      "Сохранить видимый на экране сигнал в виде текстового блока (*.txt)"}},
    {{"_miAddSelectReport", "Добавить в &отчет…", "PM_ADD_SELECT_REPORT",
      "Добавить данные о выделенном участке сигнала в отчет"},
     {"_miAddSelectDatabase", "Добавить в &базу данных…", "PM_ADD_SELECT_DATABASE",
      "Добавить данные о выделенном участке сигнала в базу данных"},
     {"_miAddSelectEtalon", "Добавить к &эталонам…", "PM_ADD_SELECT_ETALON",
      "Добавить данные о выделенном участке сигнала к списку эталонов"}},
};

// Rows of the bar's shortcut table shown beside items (-1 none): root 0, 1, 16, 17 and the
// sub-items of 9 and 13.
constexpr int kRootKeyRow[kChartMenuRootCount] = {19, 20, -1, -1, -1, -1, -1, -1, -1, -1,
                                                  -1, -1, -1, -1, -1, -1, 27, 28, -1, -1};
// Only the selection's copy items show keys; those of the screen copy, parent 10, get none.
constexpr int kCopyKeyRow[3] = {21, 22, 23};
constexpr int kAddKeyRow[3] = {24, 25, 26};

// Hands out the pointer by reference, so that Instance can fill the same variable that Free
// clears.
TBasicPopupMenu*& MenuInstance() {
    static TBasicPopupMenu* menu = nullptr;
    return menu;
}

}  // namespace

TBasicPopupMenu& TBasicPopupMenu::Instance() {
    TBasicPopupMenu*& m = MenuInstance();
    if (!m) {
        m = new TBasicPopupMenu();
        // Qt runs this routine when the application object is destroyed, so the menu goes then and
        // not during static destruction. If the menu was freed earlier the routine finds null, and
        // deleting null does nothing.
        qAddPostRoutine(&TBasicPopupMenu::Free);
    }
    return *m;
}

TBasicPopupMenu* TBasicPopupMenu::Existing() {
    return MenuInstance();
}

void TBasicPopupMenu::Free() {
    delete MenuInstance();
    // Clearing the pointer keeps Existing from returning a deleted menu and lets Instance build a
    // new one.
    MenuInstance() = nullptr;
}

// Creates all items once, with handlers that carry only their indices. Checks, enabling,
// visibility and shortcuts depend on the bar and are left to Prepare.
TBasicPopupMenu::TBasicPopupMenu() : menu_(std::make_unique<TPopupMenu>()) {
    menu_->SetOwnerDraw(true);
    TMenuItem& root = menu_->Items();
    const auto fill = [this](TMenuItem& item, const TItemDef& d) {
        item.Name = std::string(kMenuName) + d.suffix;
        item.Hint = d.hint;
        // The painter is a member of this object, so the items may point to it for as long as the
        // menu exists.
        item.Painter = &painter_;
        if (d.picture) item.SetBitmap(BarMenuPicture(d.picture));
    };
    for (int i = 0; i < kChartMenuRootCount; ++i) {
        const TItemDef& d = kRoot[i];
        TMenuItem& item = root.Add(d.caption);
        fill(item, d);
        // Blank rows, separators and the five parents get no handler: row 4 is a command, row 9
        // only opens its sub-items.
        const bool command = d.caption[0] != '\0' && d.caption[0] != '-' && (i < 9 || i > 13);
        if (command) item.OnClick = [this, i](TMenuItem&) { Click(i, -1); };
        if (i >= 9 && i <= 13) {
            for (int k = 0; k < 3; ++k) {
                const TItemDef& s = kSub[i - 9][k];
                // Rows with their own caption use it, which is the case under parent 13; parents 9
                // and 10 take the copy texts, 11 and 12 the export texts. For i 12 and k 1 the row
                // is kSub[3][1] with kExportCaptions[1].
                const char* caption = s.caption ? s.caption
                                      : i <= 10 ? kCopyCaptions[k]
                                                : kExportCaptions[k];
                TMenuItem& sub = item.Add(caption, [this, i, k](TMenuItem&) { Click(i, k); });
                fill(sub, s);
            }
        }
    }
    // The two cursor aids are the items whose check Prepare sets.
    root.Items(0)->Tag = itCheckFrame;
    root.Items(1)->Tag = itCheckFrame;
}

// Resets the shared menu for one bar, so nothing that was set here for the previous bar carries
// over in checks, enabling or visibility. The target is bound first, and from then on clicks go to
// the new bar.
void TBasicPopupMenu::Prepare(TBarMenuCommands& commands) {
    target_ = &commands;
    const TChartMenuState state = commands.ChartMenuState();
    const TPopupMenuItems shown = commands.VisiblePopupMenu;
    TMenuItem& root = menu_->Items();
    const auto& keys = BarShortCuts();
    root.Items(0)->SetChecked(state.HollowCross);
    root.Items(1)->SetChecked(state.Viewfinder);
    for (int i = 0; i < kChartMenuRootCount; ++i) {
        TMenuItem& item = *root.Items(i);
        // A negative member means that the row has no place in the visible set, and such a row is
        // hidden.
        const int member = PopupMenuMember(i);
        item.SetVisible(member >= 0 && shown.Has(static_cast<TPopupMenuItem>(member)));
        if (!item.IsLine()) item.SetEnabled(state.Enabled[static_cast<std::size_t>(i)]);
        if (kRootKeyRow[i] >= 0) item.SetShortCut(keys[static_cast<std::size_t>(kRootKeyRow[i])]);
        for (int k = 0; k < item.Count(); ++k) {
            TMenuItem& sub = *item.Items(k);
            // This mapping is used without a test for a negative result, so each sub-item needs a
            // member of its own.
            sub.SetVisible(shown.Has(static_cast<TPopupMenuItem>(PopupMenuMember(i, k))));
            if (i == 9) sub.SetShortCut(keys[static_cast<std::size_t>(kCopyKeyRow[k])]);
            if (i == 13) sub.SetShortCut(keys[static_cast<std::size_t>(kAddKeyRow[k])]);
        }
    }
    // Rows 4 to 6, the selection commands, take their keys from the selection tool's table, where
    // they have the same indices.
    for (int i = 0; i < 3; ++i) root.Items(4 + i)->SetShortCut(TSelectedToolEx::kShortCuts[4 + i]);
    // Called last so that the window can change what was set above, for example fill and show one
    // of the blank rows.
    if (commands.OnPopupMenu) commands.OnPopupMenu(commands.Sender);
}

void TBasicPopupMenu::Unbind(const TBarMenuCommands* commands) {
    // Clears the target only if it is still this one, so a bar that goes away does not detach
    // another that has opened the menu since. The pointer is compared, never followed.
    if (target_ == commands) target_ = nullptr;
}

void TBasicPopupMenu::Click(int root, int sub) {
    if (!target_) return;
    TMenuItem* item = menu_->Items().Items(root);
    // The state is tested again because Click is public and can be called without the menu being
    // open.
    if (!item || !item->Visible() || !item->Enabled()) return;
    if (sub >= 0) {
        item = item->Items(sub);
        // A sub-item needs its parent visible and enabled as well as itself.
        if (!item || !item->Visible() || !item->Enabled()) return;
    } else if (root >= 9 && root <= 13) {
        return;
    }
    // Sub-item 2 of row 9 gives 2306, and the plain row 4 gives 1024. A parent alone would give
    // the number of its first sub-item, which is why it was turned away above.
    target_->ExecCommand(root * 256 + std::max(sub, 0));
}

}  // namespace vx::cscb
