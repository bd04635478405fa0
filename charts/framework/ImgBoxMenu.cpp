// The context menu shared by all picture boxes; a click sends the item's index to the box
// the menu was shown for.
#include <QCoreApplication>
#include <QPointer>
#include <memory>

#include "charts/framework/BoxResources.h"
#include "charts/framework/ImgBoxToolEx.h"
#include "charts/pack/Chart.h"
#include "toolkit/Menus.h"

namespace vx {

namespace {

struct TImgBoxPopupMenu {
    std::unique_ptr<TPopupMenu> menu;
    QPointer<TCustomImgBoxToolEx> target;
};

TImgBoxPopupMenu& Shared() {
    static TImgBoxPopupMenu m;
    return m;
}

void FreeImgBoxMenu() {
    Shared().menu.reset();
}

TMenuItem::TClickHandler Command(int index) {
    return [index](TMenuItem&) {
        if (TCustomImgBoxToolEx* box = Shared().target) box->MenuCommand(index);
    };
}

void Build(TImgBoxPopupMenu& m) {
    InitBoxMenuBitmaps();
    m.menu = std::make_unique<TPopupMenu>();
    m.menu->SetOwnerDraw(true);
    constexpr std::string_view p = "pmImgBox";
    TMenuItem& root = m.menu->Items();
    AddBoxMenuItem(root, p, "_RefPoint", "Опорная &точка", "Показать / скрыть опорную точку", -1,
                   Command(0));
    AddBoxMenuItem(root, p, "_Smooth", "С&глаживание",
                   "Запретить / разрешить сглаживание изображения", -1, Command(1));
    AddBoxMenuItem(root, p, "_TransMore", "Прозрачность &выше",
                   "Увеличить прозрачность изображения на 5%", -1, Command(2));
    AddBoxMenuItem(root, p, "_TransLess", "Прозрачность &ниже",
                   "Уменьшить прозрачность изображения на 5%", -1, Command(3));
    AddBoxMenuItem(root, p, "_miSeparator1", "-", "", -1);
    AddBoxMenuItem(root, p, "_Open", "&Открыть", "Открыть файл изображения", -1, Command(5));
    AddBoxMenuItem(root, p, "_Group", "Г&руппа", "Группа открытых изображений", -1);
    AddBoxMenuItem(root, p, "_Recently", "Пос&ледние", "Список последних открытых изображений", -1);
    AddBoxMenuItem(root, p, "_ScreenShot", "Снимок &экрана", "Создать снимок с экрана", -1,
                   Command(8));
    AddBoxMenuItem(root, p, "_miSeparator2", "-", "", -1);
    AddBoxMenuItem(root, p, "_LockMove", "Зафиксировать &положение",
                   "Запретить / разрешить перемещать блок", bmLockMove, Command(10));
    AddBoxMenuItem(root, p, "_LockSize", "Зафиксировать ра&змер",
                   "Запретить / разрешить изменять размеры блока", bmLockSize, Command(11));
    AddBoxMenuItem(root, p, "_HideBlock", "&Скрыть блок", "Скрыть соответствующий блок",
                   bmHideBlock, Command(12));
    qAddPostRoutine(FreeImgBoxMenu);
}

}  // namespace

TPopupMenu* ImgBoxPopupMenu() {
    return Shared().menu.get();
}

void TCustomImgBoxToolEx::PreparePopup() {
    TImgBoxPopupMenu& m = Shared();
    if (!m.menu) Build(m);
    m.target = this;
    TMenuItem& root = m.menu->Items();
    root.Items(0)->SetChecked(RefPointVisible());
    root.Items(1)->SetChecked(Smooth());
    root.Items(2)->SetShortCut(0x0026);
    root.Items(3)->SetShortCut(0x0028);
    root.Items(6)->SetEnabled(GroupNavigation());
    FillFilesMenu(*root.Items(6), PictureGroup(), &BoxMenuPainter());
    root.Items(7)->SetEnabled(!RecentList().empty());
    FillFilesMenu(*root.Items(7), RecentList(), &BoxMenuPainter());
    root.Items(10)->SetChecked(!EnabledMove);
    root.Items(11)->SetChecked(!EnabledSize);
}

void TCustomImgBoxToolEx::ShowPopup(int x, int y) {
    PreparePopup();
    Shared().menu->PopupNonModal({x, y}, TPM_LEFTALIGN, {});
}

void TCustomImgBoxToolEx::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    TCustomBoxToolEx::DoRightClick(shift, x, y, handled);
    handled = true;
    if (TChart* chart = ParentChart()) {
        const QPoint screen = chart->mapToGlobal(QPoint(x, y));
        ShowPopup(screen.x(), screen.y());
    }
}

}  // namespace vx
