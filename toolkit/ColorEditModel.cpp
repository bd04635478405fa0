/*
 * Keeps the flat list of entries a colour edit offers and the index of the selected one. A change
 * of option, caption or custom colours goes through Rebuild, which makes entries_ anew from the
 * tables and fields and then finds the selection again. SetSelectedColor turns a colour into an
 * index and may add a custom colour, which runs Rebuild in turn; SelectedColor goes the other way.
 */
#include "toolkit/ColorEditModel.h"

#include <cstdio>
#include <utility>

namespace vx {
namespace {

struct TNamed {
    TColor Color;
    const char* Name;
};

// Row order is list order, and SetSelectedColor stops at the first entry with the wanted value.
const TNamed kStandard[] = {
    {clBlack, "Черный"},
    {clMaroon, "Темно-красный"},
    {clGreen, "Зеленый"},
    {clOlive, "Оливковый"},
    {clNavy, "Темно-синий"},
    {clPurple, "Фиолетовый"},
    {clTeal, "Сине-зеленый"},
    {clGray, "Серый"},
    {clSilver, "Серебристый"},
    {clRed, "Красный"},
    {clLime, "Салатовый"},
    {clYellow, "Желтый"},
    {clBlue, "Синий"},
    {clFuchsia, "Розовый"},
    {clAqua, "Голубой"},
    {clWhite, "Белый"},
    {clMoneyGreen, "Светло-зеленый"},
    {clSkyBlue, "Небесно-голубой"},
    {clCream, "Кремовый"},
    {clMedGray, "Средне-серый"},
};

const TNamed kSystem[] = {
    {clScrollBar, "Полоса прокрутки"},
    {clBackground, "Рабочий стол"},
    {clActiveCaption, "Заголовок активного окна"},
    {clInactiveCaption, "Заголовок неактивного окна"},
    {clMenu, "Меню"},
    {clWindow, "Окно"},
    {clWindowFrame, "Рамка окна"},
    {clMenuText, "Текст меню"},
    {clWindowText, "Текст окна"},
    {clCaptionText, "Текст заголовка"},
    {clActiveBorder, "Граница активного окна"},
    {clInactiveBorder, "Граница неактивного окна"},
    {clAppWorkSpace, "Рабочая область"},
    {clHighlight, "Выделение"},
    {clHighlightText, "Текст выделения"},
    {clBtnFace, "Поверхность кнопки"},
    {clBtnShadow, "Тень кнопки"},
    {clGrayText, "Недоступный текст"},
    {clBtnText, "Текст кнопки"},
    {clInactiveCaptionText, "Текст неактивного заголовка"},
    {clBtnHighlight, "Подсветка кнопки"},
    {cl3DDkShadow, "Темная тень"},
    {cl3DLight, "Светлая грань"},
    {clInfoText, "Текст подсказки"},
    {clInfoBk, "Фон подсказки"},
    {clHotLight, "Ссылка"},
    {clGradientActiveCaption, "Градиент активного заголовка"},
    {clGradientInactiveCaption, "Градиент неактивного заголовка"},
    {clMenuHighlight, "Выделение меню"},
    {clMenuBar, "Полоса меню"},
};

std::string HexCaption(TColor c) {
    char text[16];
    // Seven characters and the terminator fit in text: red 255, green 128 and blue 0 give
    // "#FF8000".
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

}  // namespace

TColorEditModel::TColorEditModel()
    : noColorCaption_("Нет цвета"), defaultCaption_("По умолчанию"), pickCaption_("Другие цвета…") {
    Rebuild();
}

void TColorEditModel::Rebuild() {
    // The selection is read before entries_ is cleared, since index_ refers to the old list.
    // Testing hadSelection first also keeps entries_[-1] from being read.
    const bool hadSelection = index_ >= 0;
    const TColor selected = SelectedColor();
    const bool wasDefault = hadSelection && entries_[index_].Kind == TKind::Default;
    entries_.clear();
    if (showNoColor_) entries_.push_back({TKind::NoColor, clNone, noColorCaption_});
    if (showDefault_) entries_.push_back({TKind::Default, defaultColor_, defaultCaption_});
    for (const TNamed& n : kStandard) entries_.push_back({TKind::Standard, n.Color, n.Name});
    if (showSystem_)
        for (const TNamed& n : kSystem) entries_.push_back({TKind::System, n.Color, n.Name});
    for (TColor c : custom_) entries_.push_back({TKind::Custom, c, HexCaption(c)});
    if (showPick_) entries_.push_back({TKind::Pick, clNone, pickCaption_});
    index_ = -1;
    // The default entry is restored by its kind. Looked up by colour, a selected default of
    // clBlack would jump to the standard black entry.
    if (wasDefault && showDefault_)
        index_ = IndexOf(TKind::Default);
    else if (hadSelection)
        SetSelectedColor(selected);
}

void TColorEditModel::SetShowNoColor(bool show) {
    if (show == showNoColor_) return;
    showNoColor_ = show;
    Rebuild();
}

// With only this option and the pick entry on, the default entry is 0 and black is 1. Switching it
// off while selected with clBlack leaves index_ at 0, which is then the standard black.
void TColorEditModel::SetShowDefaultColor(bool show) {
    if (show == showDefault_) return;
    showDefault_ = show;
    Rebuild();
}

// A selected system colour with no other entry becomes a custom one when the system colours go.
// When they come back, the selection returns to the system entry, which stands earlier, and the
// custom entry stays.
void TColorEditModel::SetShowSystemColors(bool show) {
    if (show == showSystem_) return;
    showSystem_ = show;
    Rebuild();
}

void TColorEditModel::SetShowCustomColor(bool show) {
    if (show == showPick_) return;
    showPick_ = show;
    Rebuild();
}

void TColorEditModel::SetNoColorCaption(std::string caption) {
    noColorCaption_ = std::move(caption);
    Rebuild();
}

void TColorEditModel::SetDefaultColorCaption(std::string caption) {
    defaultCaption_ = std::move(caption);
    Rebuild();
}

void TColorEditModel::SetCustomColorCaption(std::string caption) {
    pickCaption_ = std::move(caption);
    Rebuild();
}

void TColorEditModel::SetDefaultColor(TColor color) {
    // Only a value changes, so index_ stays valid without Rebuild; while the entry is hidden, the
    // field alone keeps the colour.
    defaultColor_ = color;
    const int at = IndexOf(TKind::Default);
    if (at >= 0) entries_[at].Value = color;
}

bool TColorEditModel::SetItemIndex(int index) {
    if (index < -1 || index >= Count()) return false;
    // With this refusal index_ never rests on the pick entry, so SelectedColor needs no case for
    // it.
    if (index >= 0 && entries_[index].Kind == TKind::Pick) return false;
    index_ = index;
    return true;
}

int TColorEditModel::IndexOf(TKind kind) const {
    for (int i = 0; i < Count(); ++i)
        if (entries_[i].Kind == kind) return i;
    return -1;
}

TColor TColorEditModel::SelectedColor() const {
    if (index_ < 0 || index_ >= Count()) return clNone;
    return entries_[index_].Kind == TKind::Default ? defaultColor_ : entries_[index_].Value;
}

void TColorEditModel::SetSelectedColor(TColor color) {
    // Returning here in every case keeps clNone out of custom_.
    if (color == clNone) {
        index_ = IndexOf(TKind::NoColor);
        if (index_ < 0 && defaultColor_ == clNone) index_ = IndexOf(TKind::Default);
        return;
    }
    for (int i = 0; i < Count(); ++i) {
        const TKind kind = entries_[i].Kind;
        // The default entry is passed over so that a colour's own entry wins.
        if ((kind == TKind::Standard || kind == TKind::System || kind == TKind::Custom) &&
            entries_[i].Value == color) {
            index_ = i;
            return;
        }
    }
    if (showDefault_ && defaultColor_ == color) {
        index_ = IndexOf(TKind::Default);
        return;
    }
    custom_.push_back(color);
    // With no index set, Rebuild has no selection to restore and does not call back here.
    index_ = -1;
    Rebuild();
    // Rebuild puts custom entries before the pick entry: with the initial options, the first
    // custom colour gets index 20, after 20 standard ones, and the pick entry 21.
    for (int i = Count() - 1; i >= 0; --i)
        if (entries_[i].Kind == TKind::Custom && entries_[i].Value == color) index_ = i;
}

TColor TColorEditModel::DrawColor(TColor color) {
    return color == clNone ? clNone : ColorToRGB(color);
}

}  // namespace vx
