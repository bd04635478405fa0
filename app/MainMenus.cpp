// The main menu of TfmMain: captions, shortcuts and hints of every item, and their actions.
#include <QStatusBar>

#include "app/CarBar.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/MainImages.h"
#include "app/MainUnit.h"
#include "toolkit/Pictures.h"

namespace vx {
namespace {

// Holds bare pointers, so the strings must live at least until the add call that uses them has
// returned. A shortCut of 0 stands for no shortcut.
struct TItemDef {
    const char* name;
    const char* caption;
    TShortCut shortCut;
    const char* hint;
};

}  // namespace

// Builds the menu tree from top to bottom, so the order of the calls is the order of the items.
// Each item is also entered in items_ under its name, which is how later code reaches it to enable
// or disable it; a changed name must be changed there too. Nothing is cleared first, so a second
// call would add the items again.
void TfmMain::BuildMenus() {
    TMenuItem& root = meMenu_->Items();
    // Without a click argument the item gets an empty handler, as the top-level headings and the
    // recent-file slots do.
    const auto add = [this](TMenuItem& parent, const TItemDef& d,
                            TMenuItem::TClickHandler click = {}) -> TMenuItem& {
        TMenuItem& item = parent.Add(d.caption, std::move(click));
        item.Name = d.name;
        // The map keeps the item's address, so the item must stay in place for as long as the map
        // is used.
        items_[d.name] = &item;
        item.SetShortCut(d.shortCut);
        item.Hint = d.hint;
        return item;
    };
    // Wraps a hook by reference and tests it at click time, so a hook assigned after the menu is
    // built still works and an unset one does nothing. The argument must be a lasting
    // std::function<void()>, such as a member of hooks_; a temporary would be gone by the time of
    // the click.
    const auto call = [](const std::function<void()>& fn) {
        return [&fn](TMenuItem&) {
            if (fn) fn();
        };
    };
    // Separators get a name and a map entry too, so they can be found like other items.
    const auto line = [this](TMenuItem& parent, const char* name) -> TMenuItem& {
        TMenuItem& item = parent.Add("-");
        item.Name = name;
        items_[name] = &item;
        return item;
    };

    // ---- File ----
    TMenuItem& file = add(root, {"miFile", "&Файл", 0, ""});
    // A shortcut joins a modifier flag with a key code; for letters that is the capital letter.
    // The & in a caption marks the letter for keyboard access.
    add(file, {"miFileNew", "&Новый…", scCtrl | 'N', "Создать новый файл"}, call(hooks_.FileNew));
    add(file,
        {"miFileOpen", "&Открыть…", scCtrl | 'O',
         "Открыть файл с данными о сигнале и параметрами процесса регистрации"},
        call(hooks_.FileOpen));
    add(file,
        {"miFileSave", "&Сохранить…", scCtrl | 'S',
         "Сохранить в файле данные о сигнале и параметры процесса регистрации"},
        call(hooks_.FileSave));
    add(file,
        {"miFileSaveFast", "Сохранить &быстро", scAlt | 'S',
         "Сохранить в файле данные о сигнале в папке Data под именем по шаблону быстрого "
         "сохранения"},
        call(hooks_.FileSaveFast));
    add(file,
        {"miFileSaveSelect", "Сохранить &выделенный участок…", scShift | scCtrl | 'S',
         "Сохранить в файле данные о выделенном участке сигнала"},
        call(hooks_.FileSaveSelect));
    // Taken before the separator is added, so the count is the separator's own index: five items
    // stand above it, giving 5. The nine recent-file slots must follow it directly, at 6 to 14.
    const int separatorIndex = file.Count();
    line(file, "miFileRecentSep");
    for (int k = 1; k <= 9; ++k) {
        const std::string name = "miFileRecent" + std::to_string(k);
        // The name string lasts for one pass of the loop, so its pointer must not be kept beyond
        // this call.
        add(file, {name.c_str(), "", 0, ""});
    }
    line(file, "miFileExitSep");
    add(file, {"miFileExit", "В&ыход", scCtrl | 'Q', "Завершить работу приложения"},
        [this](TMenuItem&) { close(); });
    // Runs once the separator and the nine slots exist, since it is given the position where they
    // start.
    recentMenu_.Setup(file, separatorIndex, recent_, [this](const std::string& path) {
        if (!hooks_.OpenDataFile) return;
        // Errors from opening a file stop here and do not leave the menu handler. A hook that
        // wants the user to see a message has to show it itself.
        try {
            hooks_.OpenDataFile(path, true);
        } catch (...) {
        }
    });
    recent_.OnChange = [this] { recentMenu_.Refresh(); };

    // ---- Edit ----
    TMenuItem& edit = add(root, {"miEdit", "&Правка", 0, ""});
    // Runs parallel to the copies array below: the same index picks the item, its picture and the
    // kind passed to Copy, 0 for raster, 1 for vector and 2 for text. Reorder them together.
    const char* copyPictures[3] = {"PM_COPY_SELECT_BMP", "PM_COPY_SELECT_EMF",
                                   "PM_COPY_SELECT_TXT"};
    const TItemDef copies[3] = {
        {"miEditCopySelectBmp", "Копировать как &растровый рисунок", scShift | scCtrl | 'C',
         "Скопировать выделенный участок сигнала в буфер обмена в виде растрового рисунка"},
        {"miEditCopySelectEmf", "Копировать как &векторный рисунок", scShift | scCtrl | 'X',
         "Скопировать выделенный участок сигнала в буфер обмена в виде векторного рисунка"},
        {"miEditCopySelectTxt", "Копировать как &текстовый блок", scShift | scCtrl | 'T',
         "Скопировать выделенный участок сигнала в буфер обмена в виде текстового блока"},
    };
    for (int kind = 0; kind < 3; ++kind) {
        // The kind is captured by value because the loop variable is gone when the item is
        // clicked.
        TMenuItem& item = add(edit, copies[kind], [this, kind](TMenuItem&) { Copy(kind); });
        // A picture that is not registered yet is skipped, and the item then stays without one.
        if (const TNamedPicture* p = FindPicture(copyPictures[kind])) item.SetBitmap(p->Picture);
    }
    line(edit, "miEditSep1");
    add(edit, {"miEditRemark", "&Комментарии", scCtrl | 'R', "Открыть окно комментариев"},
        call(hooks_.ShowNotes));
    add(edit,
        {"miEditSelectBounds", "Границы выделенного &участка…", scCtrl | 'B',
         "Открыть окно задания границ выделенного участка сигнала"},
        [this](TMenuItem&) {
            // The order of the tests matters: calling an empty std::function throws, so each hook
            // is tested before its call. Without a recorded signal the click does nothing.
            if (hooks_.RecordedSignal && hooks_.RecordedSignal() && hooks_.ShowSelectionBounds)
                hooks_.ShowSelectionBounds();
        });

    // ---- View ----
    TMenuItem& view = add(root, {"miView", "&Вид", 0, ""});
    add(view,
        {"miViewScreenShot", "&Сохранить снимок активного окна", scCtrl | VK_SNAPSHOT,
         "Сохранить снимок активного окна в папке Screen в виде оптимизированного растрового "
         "рисунка (*.png) с меткой времени"},
        [this](TMenuItem&) { ScreenShot(); });
    line(view, "miViewSep1");
    add(view,
        {"miViewChannelPanel", "Панель &каналов", 0,
         "Показать / скрыть панель настройки параметров каналов, графиков и осей окна "
         "осциллографа"},
        [this](TMenuItem& item) {
            // The handler flips the check mark itself, then copies the new state to the options
            // and passes it on. The options change even when no hook is set.
            item.SetChecked(!item.Checked());
            unit_.Options.ChannelPanel = item.Checked();
            if (hooks_.SetChannelPanel) hooks_.SetChannelPanel(item.Checked());
        });
    add(view,
        {"miViewLock", "&Зафиксировать окна", 0,
         "Запретить / разрешить смену расположения закрепленных окон"},
        [this](TMenuItem& item) {
            item.SetChecked(!item.Checked());
            unit_.Options.WindowLock = item.Checked();
            // The dock host is used without a test, so it must exist before this item can be
            // clicked.
            docks_->SetLocked(item.Checked());
        });
    add(view,
        {"miViewRestore", "&Восстановить окна", 0,
         "Восстановить расположение окон на момент запуска программы "},
        [this](TMenuItem&) { RestoreLayout(); });

    // ---- Analyze ----
    TMenuItem& analyze = add(root, {"miAnalyze", "&Анализ", 0, ""});
    // Pairs item names with dock panels. The captions come from the panel table, so the menu and
    // that table cannot drift apart.
    const struct {
        const char* name;
        TDockPanel panel;
    } analyses[] = {{"miAnalyzeSecondary", dpSec}, {"miAnalyzeEfficacy", dpCyf},
                    {"miAnalyzeCompare", dpCmp},   {"miAnalyzePressure", dpCpx},
                    {"miAnalyzeSpectrum", dpSpa},  {"miAnalyzeElectrical", dpPwr}};
    // The panel is copied into the handler, because the loop refers to a local array that ends
    // with this method.
    for (const auto& a : analyses)
        add(analyze, {a.name, kDockPanelCaptions[a.panel], 0, ""},
            [this, panel = a.panel](TMenuItem&) { ToggleAnalysis(panel); });

    // ---- Tools ----
    TMenuItem& tools = add(root, {"miTools", "&Сервис", 0, ""});
    // The first three entries open a settings dialog and the fourth saves. Their index becomes a
    // TSettingsDialog value below, so the order must match that enumeration.
    const TItemDef workspace[4] = {
        {"miToolsLoadWorkspace", "Загрузить &рабочее окружение…", 0,
         "Открыть файл настроек и загрузить типовые настройки приложения (параметры процесса "
         "регистрации, каналов, осей…)"},
        {"miToolsLoadViewOptions", "Загрузить настройки &вида…", 0,
         "Открыть файл настроек и загрузить основные настройки вида (цвета элементов управления, "
         "параметры осей, блоков…)"},
        {"miToolsLoadAxisPositions", "Загрузить позиции &осей…", 0,
         "Открыть файл настроек и загрузить позиции всех осей"},
        {"miToolsSaveSettings", "&Сохранить настройки…", 0,
         "Сохранить в файле рабочее окружение открытых окон. Открыть диалог выбора окон - "
         "выберете пункт меню удерживая Ctrl"},
    };
    for (int i = 0; i < 3; ++i)
        add(tools, workspace[i],
            [this, i](TMenuItem&) { OpenOptions(static_cast<TSettingsDialog>(i)); });
    add(tools, workspace[3], [this](TMenuItem&) { SaveWorkSpace(); });
    line(tools, "miToolsSep1");
    add(tools,
        {"miToolsZeroOffset", "&Коррекция нуля…", 0,
         "Открыть окно коррекции смещения нуля линейного датчика"},
        call(hooks_.ShowZeroOffset));
    add(tools, {"miToolsOptions", "&Настройка…", 0, "Открыть окно настройки приложения"},
        [this](TMenuItem&) { ShowOptionsDialog(); });

    // ---- Help ----
    TMenuItem& help = add(root, {"miHelp", "Сп&равка", 0, ""});
    add(help, {"miHelpContents", "&Справка", 0, "Открыть справку к программе"},
        [this](TMenuItem&) { OpenHelp("Help.chm"); });
    add(help, {"miHelpManual", "&Руководство", 0, "Открыть руководство пользователя"},
        [this](TMenuItem&) { OpenHelp("Help.pdf"); });
    line(help, "miHelpSep1");
    add(help,
        {"miHelpAbout", "&О программе…", 0, "Открыть окно с информацией о программе и устройстве"},
        [this](TMenuItem&) { ShowAbout(); });
}

// Brings the state of a top-level menu up to date as it opens, choosing by the item name given in
// BuildMenus. Menus other than these three need nothing here.
void TfmMain::MenuOpening(TMenuItem& top) {
    if (top.Name == "miFile") {
        // Without the hook the item keeps its last state. The looked-up item is used without a
        // null test, so BuildMenus must have run and the name must match.
        if (hooks_.SaveSelectEnabled)
            Item("miFileSaveSelect")->SetEnabled(hooks_.SaveSelectEnabled());
    } else if (top.Name == "miEdit") {
        EditMenuOpening();
    } else if (top.Name == "miAnalyze") {
        UpdateWindowMenu();
    }
}

// Names that lead to no item are skipped, so a caller may pass a list that does not fit the menu
// exactly.
void TfmMain::SetItemsEnabled(bool enabled, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (TMenuItem* item = Item(name)) item->SetEnabled(enabled);
}

}  // namespace vx
