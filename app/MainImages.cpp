/*
 * Paints 16 x 16 icons with QPainter at run time and keeps them in one image list. Build fills a
 * vector with blank bitmaps, paints over the slots named in mi and adds the vector to the list in
 * index order; MainImages does this on its first call and returns the same list afterwards.
 * MainImagePixmap takes one entry and turns its mask colour into transparency.
 * RegisterMainPictures paints three more pictures and registers them by name for lookup elsewhere.
 * The Qt application object must exist before the first call, since the painting draws text and
 * pixmaps need it.
 */
#include "app/MainImages.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

#include "toolkit/Pictures.h"

namespace vx {
namespace {

// Highest index in mi plus one: EngineVh is 218, so 219 slots. Build writes through an unchecked
// operator[], so a new index above 218 needs a larger count first.
constexpr int kImageCount = 219;
const QColor kMask(255, 0, 255);

// Gives the callback a painter on a bitmap filled with the mask colour, so pixels it leaves alone
// can be made transparent later. Smoothing starts off, and a callback that wants it turns it on
// itself.
TBitmap Draw(const std::function<void(QPainter&)>& paint, int size = 16) {
    TBitmap bitmap(size, size, 0xFF00FF);  // magenta: the mask colour
    QPainter p(&bitmap.Image());
    p.setRenderHint(QPainter::Antialiasing, false);
    paint(p);
    // The painter points into the local bitmap, so painting has to end before the bitmap is
    // returned.
    p.end();
    return bitmap;
}

// The half-pixel box centres the circle on (8, 8) and lets the 1-pixel outline fall on whole
// pixels at its extremes: 2.5 puts it on pixel 2. Smoothing and the pen stay changed for what the
// callback draws next.
void Disc(QPainter& p, const QColor& fill) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(fill.darker(160));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
}

// Centres the text in the whole 16 x 16 cell, whatever lies below it. The size is in pixels, not
// points, so the screen resolution does not change the letter.
void Letter(QPainter& p, const QString& text, const QColor& color, int pixel = 10) {
    QFont f = p.font();
    f.setPixelSize(pixel);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
}

// The needle angle is in degrees counter-clockwise from the right: 0 points right, 90 up, 180
// left. The pie's box has its centre at (8, 10), which is also the needle's pivot, so the two must
// be moved together.
void Gauge(QPainter& p, double needle, const QColor& color) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // Qt measures pie angles in sixteenths of a degree, so this is the upper half circle.
    p.drawPie(QRectF(1.5, 3.5, 13, 13), 0, 180 * 16);
    p.setPen(QPen(color, 2));
    const double a = needle * 3.14159265 / 180;
    // The sine is subtracted because y grows downwards. For 150 degrees the tip lands at about
    // (3.24, 7.25), up and left of the pivot.
    p.drawLine(QPointF(8, 10), QPointF(8 + 5.5 * std::cos(a), 10 - 5.5 * std::sin(a)));
}

TImageList Build() {
    // Slots without a drawing keep this fill and so show as blank. The value reads the same
    // whether its bytes are taken as RGB or BGR.
    std::vector<TBitmap> images(kImageCount, TBitmap(16, 16, 0xFF00FF));
    const QColor grey(90, 90, 90);
    images[mi::PanelClose] = Draw([&](QPainter& p) {
        p.setPen(QPen(grey, 2));
        p.drawLine(4, 4, 11, 11);
        p.drawLine(11, 4, 4, 11);
    });
    images[mi::PanelShow] = Draw([&](QPainter& p) {
        p.setPen(grey);
        p.setBrush(grey);
        p.drawPolygon(QPolygon({QPoint(4, 6), QPoint(12, 6), QPoint(8, 10)}));
    });
    images[mi::PanelMaximize] = Draw([&](QPainter& p) {
        p.setPen(grey);
        p.drawRect(3, 3, 9, 9);
        p.drawLine(3, 4, 12, 4);
    });
    images[mi::PanelRestore] = Draw([&](QPainter& p) {
        p.setPen(grey);
        p.drawRect(5, 2, 8, 7);
        // Filling the front window with the mask colour hides the lines of the back one where they
        // overlap, and the area still ends up transparent. The back window therefore has to be
        // drawn first.
        p.setBrush(QColor(0xFF, 0, 0xFF));
        p.drawRect(2, 6, 8, 7);
        p.drawLine(2, 7, 10, 7);
    });
    // Statistics panels: a spark (breakdown), a flame (burn voltage), a clock with a flame
    // (burn time), a coil (storage), a crossed spark (misfire).
    const QColor spark(30, 90, 200), flame(230, 120, 20);
    // The five pictures take slots 26 to 30, right before PanelClose at 31, so a sixth one would
    // overwrite that icon.
    images[mi::SecStatPanel] = Draw([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(spark, 1.5));
        p.drawPolyline(QPolygonF({QPointF(9, 1), QPointF(5, 8), QPointF(10, 8), QPointF(6, 15)}));
    });
    images[mi::SecStatPanel + 1] = Draw([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(flame.darker(140));
        p.setBrush(flame);
        QPainterPath path;
        path.moveTo(8, 1.5);
        // The two curves mirror each other about x = 8 and meet at the top and bottom, which
        // closes the outline for the fill.
        path.cubicTo(14, 8, 13, 14.5, 8, 14.5);
        path.cubicTo(3, 14.5, 2, 8, 8, 1.5);
        p.drawPath(path);
    });
    images[mi::SecStatPanel + 2] = Draw([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(flame, 1.5));
        p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
        p.drawLine(QPointF(8, 8), QPointF(11.5, 10));
    });
    images[mi::SecStatPanel + 3] = Draw([&](QPainter& p) {
        p.setPen(grey);
        p.setBrush(QColor(200, 140, 60));
        // With its outline a rectangle of height 2 covers three rows, so a step of 3 makes the
        // windings touch without overlapping: rows 2-4, 5-7, 8-10 and 11-13.
        for (int i = 0; i < 4; ++i) p.drawRect(3, 2 + i * 3, 10, 2);
        p.drawLine(8, 0, 8, 2);
    });
    images[mi::SecStatPanel + 4] = Draw([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(spark, 1.5));
        p.drawPolyline(QPolygonF({QPointF(9, 1), QPointF(5, 8), QPointF(10, 8), QPointF(6, 15)}));
        p.setPen(QPen(QColor(220, 40, 40), 2));
        p.drawLine(3, 3, 13, 13);
    });
    // Comparison statistics, without smoothing so no edge takes the mask colour: a piston
    // (compression), an arrow up (maximum) and down (minimum), a nozzle with a clock hand (opening
    // time), drops (flow), a puff (exhaust), a crossed spark (misfires), a nozzle with a spray
    // (injection).
    const QColor fuel(40, 120, 200), gas(120, 120, 120);
    images[mi::CmpCompression] = Draw([&](QPainter& p) {
        p.setPen(grey);
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(4, 6, 8, 7);
        p.drawLine(8, 13, 8, 15);
        p.setPen(QPen(QColor(220, 40, 40), 2));
        p.drawLine(5, 3, 11, 3);
    });
    const auto arrow = [&](QPainter& p, bool up, const QColor& c) {
        p.setPen(c);
        p.setBrush(c);
        // Both directions fill rows 2 to 13. Up has its tip at 2 and the shaft below row 8; down
        // has its tip at 13 and the shaft from row 2 to 7.
        const int tip = up ? 2 : 13, base = up ? 8 : 7;
        p.drawPolygon(QPolygon({QPoint(8, tip), QPoint(3, base), QPoint(13, base)}));
        p.drawRect(6, up ? 8 : 2, 4, 5);
    };
    images[mi::CmpStat] = Draw([&](QPainter& p) { arrow(p, true, QColor(200, 40, 40)); });
    images[mi::CmpStat + 1] = Draw([&](QPainter& p) { arrow(p, false, QColor(40, 90, 200)); });
    // Stays within rows 1 to 11, which leaves room below and to the right for what the caller
    // adds. It leaves a grey pen behind, so callers set their own afterwards.
    const auto nozzle = [&](QPainter& p) {
        p.setPen(grey);
        p.setBrush(QColor(180, 180, 180));
        p.drawRect(6, 1, 4, 7);
        p.drawPolygon(QPolygon({QPoint(6, 8), QPoint(10, 8), QPoint(8, 11)}));
    };
    images[mi::CmpStat + 2] = Draw([&](QPainter& p) {
        nozzle(p);
        p.setPen(QPen(flame, 1.5));
        p.drawLine(QPointF(12, 10), QPointF(12, 14.5));
        p.drawLine(QPointF(12, 14.5), QPointF(14.5, 14.5));
    });
    images[mi::CmpStat + 3] = Draw([&](QPainter& p) {
        p.setPen(fuel.darker(130));
        p.setBrush(fuel);
        // Each point is an anchor, with the drop reaching from 3.5 above it to 5 below. The first
        // spans y 0.5 to 9, the second 5.5 to 14.
        for (const QPointF& at : {QPointF(5, 4), QPointF(11, 9)}) {
            QPainterPath drop;
            drop.moveTo(at + QPointF(0, -3.5));
            drop.cubicTo(at + QPointF(4, 2), at + QPointF(2, 5), at + QPointF(0, 5));
            drop.cubicTo(at + QPointF(-2, 5), at + QPointF(-4, 2), at + QPointF(0, -3.5));
            p.drawPath(drop);
        }
    });
    images[mi::CmpStat + 4] = Draw([&](QPainter& p) {
        p.setPen(gas.darker(130));
        p.setBrush(QColor(190, 190, 190));
        p.drawEllipse(QRectF(1.5, 6.5, 7, 7));
        p.drawEllipse(QRectF(6.5, 3.5, 8, 8));
        p.setPen(grey);
        p.setBrush(grey);
        p.drawRect(1, 11, 4, 3);  // clear of the corner pixel that gives the mask colour
    });
    // Copies a finished picture, so it must come after slot SecStatPanel + 4 is painted; earlier
    // it would copy a blank.
    images[mi::CmpStat + 5] = images[mi::SecStatPanel + 4];
    images[mi::CmpStat + 6] = Draw([&](QPainter& p) {
        nozzle(p);
        p.setPen(fuel);
        p.drawLine(8, 12, 8, 15);
        p.drawLine(7, 12, 4, 15);
        p.drawLine(9, 12, 12, 15);
    });
    images[mi::ResultError] = Draw([](QPainter& p) {
        Disc(p, QColor(220, 40, 40));
        Letter(p, "!", Qt::white);
    });
    images[mi::ResultWarning] = Draw([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QColor(150, 110, 0));
        p.setBrush(QColor(250, 200, 40));
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14.5, 14), QPointF(1.5, 14)}));
        Letter(p, "!", Qt::black, 9);
    });
    images[mi::ResultInfo] = Draw([](QPainter& p) {
        Disc(p, QColor(40, 100, 220));
        Letter(p, "i", Qt::white);
    });
    images[mi::ResultRed] = Draw([](QPainter& p) { Disc(p, QColor(220, 40, 40)); });
    images[mi::ResultYellow] = Draw([](QPainter& p) { Disc(p, QColor(240, 200, 30)); });
    images[mi::ResultGreen] = Draw([](QPainter& p) { Disc(p, QColor(40, 170, 60)); });
    images[mi::ResultUnknown] = Draw([](QPainter& p) {
        Disc(p, QColor(160, 160, 160));
        Letter(p, "?", Qt::white);
    });
    images[mi::CylinderOrder] = Draw([](QPainter& p) {
        p.setPen(Qt::black);
        for (int i = 0; i < 3; ++i) {
            p.setBrush(i == 0 ? QColor(220, 60, 60) : QColor(200, 200, 200));
            // Each box covers five columns with its outline, so the three fill columns 1 to 15 and
            // column 0 keeps the mask colour.
            p.drawRect(1 + i * 5, 4, 4, 9);
        }
    });
    images[mi::Cps] = Draw([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::black);
        p.setBrush(QColor(190, 190, 200));
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        // Draws eleven teeth, 30 degrees apart, with the top position left out. Save and restore
        // undo the shift and turn, which would otherwise add up from tooth to tooth.
        for (int i = 0; i < 12; ++i) {
            if (i == 0) continue;  // the gap
            p.save();
            p.translate(8, 8);
            p.rotate(i * 30);
            p.drawRect(QRectF(-1, -7.5, 2, 3));
            p.restore();
        }
    });
    images[mi::SparkAngle] = Draw([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(30, 90, 200), 1.5));
        p.drawPolyline(QPolygonF({QPointF(9, 1), QPointF(5, 8), QPointF(10, 8), QPointF(6, 15)}));
    });
    // The three gauges differ in colour and needle angle: 150, 100 and 30 degrees move the needle
    // from left to right.
    images[mi::RpmStr] = Draw([](QPainter& p) { Gauge(p, 150, QColor(30, 90, 200)); });
    images[mi::RpmIdle] = Draw([](QPainter& p) { Gauge(p, 100, QColor(40, 160, 60)); });
    images[mi::RpmWork] = Draw([](QPainter& p) { Gauge(p, 30, QColor(210, 40, 40)); });
    images[mi::Fuel] = Draw([](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(230, 180, 40));
        p.drawRect(3, 3, 8, 11);
        p.drawLine(11, 5, 13, 7);
    });
    images[mi::CarPrmMenu] = Draw([](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(4, 6), QPoint(11, 6), QPoint(7, 10)}));
    });
    images[mi::EngineVh] = Draw([](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(210, 210, 210));
        p.drawRect(4, 2, 7, 12);
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(5, 7, 5, 3);
        p.drawLine(7, 10, 7, 14);
    });
    TImageList list(16, 16);
    // Blank slots are added too; skipping them would shift later pictures away from their mi
    // indices.
    for (const TBitmap& b : images) list.Add(b, 0xFF00FF);
    return list;
}

// Paints a white page with a coloured box over its lower right part and the tag inside the box.
// The bottom left pixel stays in the mask colour.
TBitmap CopyPicture(const QString& tag, const QColor& color) {
    return Draw([&](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 9, 11);
        p.setBrush(color);
        p.drawRect(5, 5, 10, 10);
        QFont f = p.font();
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text box is 11 wide, not 10, because the outlined rectangle above covers pixels 5 to
        // 15.
        p.drawText(QRect(5, 5, 11, 11), Qt::AlignCenter, tag);
    });
}

}  // namespace

const TImageList& MainImages() {
    static const TImageList list = Build();
    return list;
}

// Works on a converted copy, so the shared list keeps its masked bitmaps. An index for which the
// list gives no image yields a null pixmap.
QPixmap MainImagePixmap(int index) {
    const TBitmap* bitmap = MainImages().Image(index);
    if (bitmap == nullptr) return {};
    QImage image = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
    // The mask colour is taken from the bottom left pixel, (0, 15) in these icons. A drawing that
    // covered it would lose its own colour there and keep a magenta ground.
    const QRgb mask = bitmap->Image().pixel(0, image.height() - 1);
    // Alpha is forced to opaque on both sides, so just red, green and blue decide. The match is
    // exact: a pixel that is merely close to the mask colour stays visible.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) == (mask | 0xFF000000u)) image.setPixel(x, y, 0);
    return QPixmap::fromImage(image);
}

// The static initialiser does the work on the first call, and later calls do nothing. Call this
// before TfmMain::BuildMenus, which looks the pictures up by these names.
void RegisterMainPictures() {
    static const bool done = [] {
        RegisterPicture("PM_COPY_SELECT_BMP", CopyPicture("B", QColor(40, 120, 200)));
        RegisterPicture("PM_COPY_SELECT_EMF", CopyPicture("V", QColor(40, 160, 80)));
        RegisterPicture("PM_COPY_SELECT_TXT", CopyPicture("T", QColor(160, 100, 40)));
        return true;
    }();
    (void)done;
}

}  // namespace vx
