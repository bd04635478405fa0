/*
 * Works out the check marks, close permission, captions and hints for docked panels, and changes
 * only the objects passed in. A menu item is recognised by the number its name spells:
 * DockCommandOf turns the name into a command, and the two menu functions walk the top-level items
 * and act on the result. The checks and the style's tag are recomputed together, so that the
 * caller learns when the caption flag flips.
 */
#include "app/DockedWindows.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "toolkit/DockStyle.h"
#include "toolkit/Menus.h"

namespace vx {

int DockCommandOf(const TMenuItem& item) {
    const std::string& n = item.Name;
    int value = 0;
    const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), value, 16);
    // The whole name must parse as hexadecimal: "F001" gives 61441, while "0xF001" stops at the x
    // and "Close" stops after its C, so both give -1.
    if (n.empty() || ec != std::errc() || end != n.data() + n.size()) return -1;
    return value;
}

bool UpdateAnalyzeChecks(std::array<bool, 6>& checks, const std::array<bool, 6>& panelVisible,
                         int sender, bool senderCheck, TDockStyle* style) {
    int count = 0;
    for (int i = 0; i < 6; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The sender's own check overrides its panel's visibility; with sender -1 no index matches
        // and all six follow panelVisible.
        checks[k] = i == sender ? senderCheck : panelVisible[k];
        if (checks[k]) ++count;
    }
    if (style == nullptr) return false;
    const int old = style->Tag;
    // Bit 0x10000 stands for "no check set", and the other bits of the tag are kept. With only
    // panel 2 visible, sender 2 and senderCheck false, the count is 0: tag 0 becomes 0x10000 and
    // the result is true. The same call again returns false.
    style->Tag = count == 0 ? old | 0x10000 : old & ~0x10000;
    return style->Tag != old;
}

bool PanelCloseAllowed(int panel, bool layoutLoading, bool siteDestroying) {
    if (panel == dpOsc) return layoutLoading || siteDestroying;
    return true;
}

namespace {

struct TArrangeText {
    const char* Caption;
    const char* Hint;
};
constexpr TArrangeText kArrange[] = {
    {"По центру", "Текущая панель займет всю центральную область окна"},
    {"Слева", "Текущая панель займет всю левую часть окна"},
    {"Сверху", "Текущая панель займет всю верхнюю часть окна"},
    {"Справа", "Текущая панель займет всю правую часть окна"},
    {"Снизу", "Текущая панель займет всю нижнюю часть окна"},
};

bool Hidden(int command, int panel) {
    static constexpr int kHidden[] = {dcmDockable, dcmAutoHide, dcmArrange,
                                      dcmHide,     dcmTabOrder, dcmTabFirst,
                                      dcmTabLast,  dcmTabs,     dcmTabPosition};
    if (std::ranges::find(kHidden, command) != std::end(kHidden)) return true;
    return panel == dpOsc && (command == dcmClose || command == dcmTabClose);
}

}  // namespace

void ApplyDockCommandTexts(TMenuItem& root, bool floating) {
    struct TText {
        int Command;
        const char* Caption;
        const char* Hint;
    };
    static constexpr TText kTexts[] = {
        {dcmClose, "Закрыть", "Закрыть панель"},
        {dcmTabClose, "Закрыть", "Закрыть панель"},
        {dcmFloat, "Отстыковать", "Отстыковать текущую панель (преобразовать в плавающее окно)"},
        {dcmRestore, "Восстановить", "Восстановить прежние размеры текущей панели"},
        {dcmMaximize, "Развернуть", "Развернуть текущую панель"},
    };
    static constexpr TText kDockBack = {dcmFloat, "Пристыковать",
                                        "Вернуть панель в главное окно на прежнее место"};
    for (int i = 0; i < root.Count(); ++i) {
        TMenuItem* item = root.Items(i);
        const int command = DockCommandOf(*item);
        for (const TText& t : kTexts) {
            if (t.Command != command) continue;
            // Docking back shares the float command's number, so only the text is swapped here,
            // not the command.
            const TText& shown = floating && command == dcmFloat ? kDockBack : t;
            item->SetCaption(shown.Caption);
            item->Hint = shown.Hint;
        }
    }
}

void PrepareCaptionMenu(TMenuItem& root, int panel, bool tabContainer) {
    for (int i = 0; i < root.Count(); ++i) {
        TMenuItem* item = root.Items(i);
        const int command = DockCommandOf(*item);
        if (command >= 0 && Hidden(command, panel)) item->SetVisible(false);
    }
    if (TMenu* menu = root.Menu()) menu->SetOwnerDraw(true);
    if (tabContainer) {
        // The sub-menus are found by position, not by name: index 2 in a tab container's menu,
        // index 0 in a panel's own.
        if (TMenuItem* tabs = root.Items(2)) {
            tabs->SetCaption("Закладки");
            tabs->Hint = "Выберите текущую закладку";
            for (int i = 0; i < tabs->Count(); ++i) tabs->Items(i)->SetRadioItem(true);
        }
        return;
    }
    TMenuItem* arrange = root.Items(0);
    if (arrange == nullptr) return;
    arrange->SetCaption("Расположить");
    arrange->Hint = "Выберите вариант расположения видимых панелей";
    for (int i = 0; i < arrange->Count(); ++i) {
        TMenuItem* sub = arrange->Items(i);
        sub->SetChecked(false);
        // The sub-item's tag is its name in decimal.
        int tag = -1;
        const std::string& n = sub->Name;
        std::from_chars(n.data(), n.data() + n.size(), tag);
        // A name that is no number leaves the tag at -1 and is skipped. The range matches the five
        // rows of kArrange, so "3" takes the row "Справа".
        if (tag < 0 || tag > 4) continue;
        sub->SetCaption(kArrange[tag].Caption);
        sub->Hint = kArrange[tag].Hint;
        sub->SetRadioItem(true);
    }
}

}  // namespace vx
