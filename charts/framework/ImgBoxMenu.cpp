// The context menu shared by all picture boxes; a click sends the item's index to the box
// the menu was shown for. Its six own pictures are drawn here like the other box pictures.
#include <QCoreApplication>
#include <QPointer>
#include <array>
#include <memory>

#include "charts/framework/BoxResources.h"
#include "charts/framework/ImgBoxToolEx.h"
#include "charts/pack/Chart.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Menus.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

// ---- Menu pictures (16 x 16, magenta see-through) ----

constexpr TColor kSeeThrough = 0xFF00FF;

// The whole square starts in the see-through colour, so whatever a picture leaves unpainted shows
// the menu behind it.
TBitmap Blank() {
    TBitmap b(16, 16, kSeeThrough);
    b.Transparent = true;
    b.TransparentColor = kSeeThrough;
    return b;
}

// The reference marker as the box draws it: a ring with four ticks and a centre dot.
TBitmap RefPointPicture() {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    c.Pen = {0x404040, 1, psSolid, pmCopy};
    c.Brush = {clWhite, bsSolid};
    c.Ellipse(4, 4, 13, 13);
    // The ticks run from the picture's edges to the ring's bounds at 4 and 13, all on the centre
    // lines at 8.
    for (const auto& [x0, y0, x1, y1] : std::array<std::array<int, 4>, 4>{
             {{8, 0, 8, 4}, {8, 13, 8, 16}, {0, 8, 4, 8}, {13, 8, 16, 8}}}) {
        c.MoveTo(x0, y0);
        c.LineTo(x1, y1);
    }
    c.SetPixel(8, 8, 0x0000C0);
    return b;
}

// A stair of dropped pixels beside the same slope drawn soft.
TBitmap SmoothPicture() {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    c.Pen = {0x808080, 1, psSolid, pmCopy};
    c.Brush = {clWhite, bsSolid};
    c.Rectangle(0, 0, 16, 16);
    c.Brush = {0xC06000, bsSolid};
    // Three blocks, 2 wide and 3 high, meeting corner to corner: the first starts at (2, 11), the
    // next at (4, 8), the last at (6, 5).
    for (int i = 0; i < 3; ++i) c.FillRect({2 + 2 * i, 11 - 3 * i, 4 + 2 * i, 14 - 3 * i});
    // Each column rises by two pixels and holds a blended pixel above a full-colour one, which
    // gives the soft edge.
    for (int i = 0; i < 6; ++i) {
        c.Brush = {BlendColors(0xC06000, clWhite, 45), bsSolid};
        c.FillRect({9 + i, 13 - 2 * i, 10 + i, 15 - 2 * i});
        c.SetPixel(9 + i, 14 - 2 * i, 0xC06000);
    }
    return b;
}

// Two overlapping squares, the front one see-through in part, and an arrow up or down.
TBitmap TransparencyPicture(bool more) {
    // The flag picks both the blend of the overlap and the arrow; everything else is common to the
    // two pictures.
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    c.Pen = {0x404040, 1, psSolid, pmCopy};
    c.Brush = {0x3090E0, bsSolid};
    c.Rectangle(0, 0, 9, 9);
    c.Brush = {0xF0D0A0, bsSolid};
    c.Rectangle(4, 4, 13, 13);
    // Where the squares overlap the back one shows through, more or less.
    c.Brush = {BlendColors(0x3090E0, 0xF0D0A0, more ? 30 : 70), bsSolid};
    // Covers just the inside of the overlap, so the outlines of both squares stay visible.
    c.FillRect({5, 5, 8, 8});
    c.Pen = {0x00A000, 1, psSolid, pmCopy};
    c.Brush = {0x00A000, bsSolid};
    const std::array<TPoint, 3> up{TPoint{14, 9}, {11, 13}, {16, 13}};
    const std::array<TPoint, 3> down{TPoint{11, 12}, {16, 12}, {13, 15}};
    if (more)
        c.Polygon(up);
    else
        c.Polygon(down);
    return b;
}

// An open folder with a picture in it.
TBitmap OpenImagePicture() {
    // Painted from back to front: the folder's back, the picture, then the front flap, which hides
    // the picture's lower edge.
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    c.Pen = {0x006080, 1, psSolid, pmCopy};
    c.Brush = {0x40C0F0, bsSolid};
    const std::array<TPoint, 6> back{TPoint{0, 3}, {5, 3}, {6, 5}, {13, 5}, {13, 14}, {0, 14}};
    c.Polygon(back);
    c.Pen = {0x404040, 1, psSolid, pmCopy};
    c.Brush = {clWhite, bsSolid};
    c.Rectangle(3, 1, 12, 9);
    c.Pen = {0x00A000, 1, psSolid, pmCopy};
    c.MoveTo(4, 7);
    c.LineTo(7, 4);
    c.LineTo(11, 8);
    c.Pen = {0x006080, 1, psSolid, pmCopy};
    c.Brush = {0x80E0FF, bsSolid};
    const std::array<TPoint, 4> front{TPoint{2, 8}, {15, 8}, {13, 14}, {0, 14}};
    c.Polygon(front);
    return b;
}

// A camera.
TBitmap ScreenShotPicture() {
    // The order matters: the body covers the lower edge of the piece on top, and the inner lens
    // circle must follow the outer one, with which it shares its centre.
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    c.Pen = {0x202020, 1, psSolid, pmCopy};
    c.Brush = {0x606060, bsSolid};
    c.Rectangle(5, 2, 11, 5);
    c.Brush = {0x909090, bsSolid};
    c.Rectangle(0, 4, 16, 14);
    c.Brush = {0x404040, bsSolid};
    c.Ellipse(4, 5, 13, 14);
    c.Brush = {0xE0A060, bsSolid};
    c.Ellipse(6, 7, 11, 12);
    c.SetPixel(2, 6, clWhite);
    return b;
}

// The six pictures of the picture box menu, drawn and registered on the first call.
const std::array<TBitmap, 6>& ImgBoxPictures() {
    // The function-local static runs the lambda once, so later calls neither draw nor register
    // again.
    static const std::array<TBitmap, 6> pictures = [] {
        std::array<TBitmap, 6> p{RefPointPicture(),         SmoothPicture(),
                                 TransparencyPicture(true), TransparencyPicture(false),
                                 OpenImagePicture(),        ScreenShotPicture()};
        static constexpr std::string_view names[6] = {"PM_SHOW_REFPT", "PM_SMOOTH",
                                                      "PM_TRANS_MORE", "PM_TRANS_LESS",
                                                      "PM_OPEN_IMAGE", "PM_SCREENSHOT"};
        // Names and pictures are paired by position, and Build picks pictures by the same
        // positions, so a change of order must be made in all three places.
        for (std::size_t i = 0; i < p.size(); ++i) RegisterPicture(names[i], p[i]);
        return p;
    }();
    return pictures;
}

// The target is a QPointer because the menu can outlive the box it was shown for; it becomes null
// when that box is destroyed.
struct TImgBoxPopupMenu {
    std::unique_ptr<TPopupMenu> menu;
    QPointer<TCustomImgBoxToolEx> target;
};

// The grid-box menu has helpers of the same names; the unnamed namespaces keep the two sets and
// their states apart.
TImgBoxPopupMenu& Shared() {
    static TImgBoxPopupMenu m;
    return m;
}

void FreeImgBoxMenu() {
    // Runs as a Qt post routine. It leaves menu null, so PreparePopup would build a new one if
    // called again.
    Shared().menu.reset();
}

// Captures the index alone and reads the target at click time, so one set of items serves every
// box; a click for a destroyed box is ignored.
TMenuItem::TClickHandler Command(int index) {
    return [index](TMenuItem&) {
        if (TCustomImgBoxToolEx* box = Shared().target) box->MenuCommand(index);
    };
}

// The command numbers equal the positions in the root menu, with the separators taking 4 and 9.
// PreparePopup reaches the items by these positions, so an item inserted in the middle shifts all
// that follow, there and in the commands.
void Build(TImgBoxPopupMenu& m) {
    InitBoxMenuBitmaps();
    m.menu = std::make_unique<TPopupMenu>();
    m.menu->SetOwnerDraw(true);
    constexpr std::string_view p = "pmImgBox";
    TMenuItem& root = m.menu->Items();
    const auto& own = ImgBoxPictures();
    // The picture index is -1 because this item gets its own bitmap through SetBitmap; the lock
    // and hide items further down use the shared bm pictures instead.
    AddBoxMenuItem(root, p, "_RefPoint", "Опорная &точка", "Показать / скрыть опорную точку", -1,
                   Command(0))
        .SetBitmap(own[0]);
    AddBoxMenuItem(root, p, "_Smooth", "С&глаживание",
                   "Запретить / разрешить сглаживание изображения", -1, Command(1))
        .SetBitmap(own[1]);
    AddBoxMenuItem(root, p, "_TransMore", "Прозрачность &выше",
                   "Увеличить прозрачность изображения на 5%", -1, Command(2))
        .SetBitmap(own[2]);
    AddBoxMenuItem(root, p, "_TransLess", "Прозрачность &ниже",
                   "Уменьшить прозрачность изображения на 5%", -1, Command(3))
        .SetBitmap(own[3]);
    AddBoxMenuItem(root, p, "_miSeparator1", "-", "", -1);
    AddBoxMenuItem(root, p, "_Open", "&Открыть", "Открыть файл изображения", -1, Command(5))
        .SetBitmap(own[4]);
    // This item and the next have no command of their own: PreparePopup fills them with files as
    // submenus.
    AddBoxMenuItem(root, p, "_Group", "Г&руппа", "Группа открытых изображений", -1);
    AddBoxMenuItem(root, p, "_Recently", "Пос&ледние", "Список последних открытых изображений", -1);
    AddBoxMenuItem(root, p, "_ScreenShot", "Снимок &экрана", "Создать снимок с экрана", -1,
                   Command(8))
        .SetBitmap(own[5]);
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

// Null until some picture box has prepared the menu, and again after the application has freed it.
TPopupMenu* ImgBoxPopupMenu() {
    return Shared().menu.get();
}

// Brings the shared menu into line with this box without opening it: builds it if needed, makes
// this box the target, then sets checks, enabled states and file lists.
void TCustomImgBoxToolEx::PreparePopup() {
    TImgBoxPopupMenu& m = Shared();
    if (!m.menu) Build(m);
    m.target = this;
    TMenuItem& root = m.menu->Items();
    root.Items(0)->SetChecked(RefPointVisible());
    root.Items(1)->SetChecked(Smooth());
    root.Items(2)->SetShortCut(0x0026);
    root.Items(3)->SetShortCut(0x0028);
    // Depends on the box's group navigation, not on whether the group holds files; the recent list
    // below is greyed when it is empty.
    root.Items(6)->SetEnabled(GroupNavigation());
    // Filled anew each time, since the menu may last have listed the files of another box.
    FillFilesMenu(*root.Items(6), PictureGroup(), &BoxMenuPainter());
    root.Items(7)->SetEnabled(!RecentList().empty());
    FillFilesMenu(*root.Items(7), RecentList(), &BoxMenuPainter());
    // Checked means locked, the reverse of the Enabled fields.
    root.Items(10)->SetChecked(!EnabledMove);
    root.Items(11)->SetChecked(!EnabledSize);
}

// PreparePopup must come first: it makes sure that the menu exists and that clicks reach this box.
// The point is in screen coordinates.
void TCustomImgBoxToolEx::ShowPopup(int x, int y) {
    PreparePopup();
    Shared().menu->PopupNonModal({x, y}, TPM_LEFTALIGN, {});
}

void TCustomImgBoxToolEx::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    TCustomBoxToolEx::DoRightClick(shift, x, y, handled);
    // Set even when there is no chart and so no menu to show.
    handled = true;
    if (TChart* chart = ParentChart()) {
        // The click arrives in chart client pixels and is turned into the screen point ShowPopup
        // expects.
        const QPoint screen = chart->mapToGlobal(QPoint(x, y));
        ShowPopup(screen.x(), screen.y());
    }
}

}  // namespace vx
