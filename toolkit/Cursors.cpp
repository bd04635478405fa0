/*
 * Turns cursor numbers into Qt cursors. Registration converts a picture and stores it in one table
 * shared by the whole program; SetControlCursor looks there first and falls back to Qt's standard
 * shapes. A number therefore has to be registered before a control asks for it.
 */
#include "toolkit/Cursors.h"

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <map>

#include "toolkit/Pictures.h"
#include "toolkit/QtBridge.h"

namespace vx {

namespace {

// Made on first use, so units may register in any order, and never freed, so no QCursor is
// destroyed at exit after Qt's application object.
std::map<TCursor, QCursor>& Table() {
    static auto* table = new std::map<TCursor, QCursor>;
    return *table;
}

Qt::CursorShape StandardShape(TCursor number) {
    switch (number) {
        case crNone:
            return Qt::BlankCursor;
        case crCross:
            return Qt::CrossCursor;
        case crIBeam:
            return Qt::IBeamCursor;
        case crSizeNESW:
            return Qt::SizeBDiagCursor;
        case crSizeNS:
            return Qt::SizeVerCursor;
        case crSizeNWSE:
            return Qt::SizeFDiagCursor;
        case crSizeWE:
            return Qt::SizeHorCursor;
        case crUpArrow:
            return Qt::UpArrowCursor;
        case crHourGlass:
        case crSQLWait:
            return Qt::WaitCursor;
        case crDrag:
        case crMultiDrag:
            return Qt::DragCopyCursor;
        case crNoDrop:
        case crNo:
            return Qt::ForbiddenCursor;
        case crHSplit:
            return Qt::SplitHCursor;
        case crVSplit:
            return Qt::SplitVCursor;
        case crAppStart:
            return Qt::BusyCursor;
        case crHelp:
            return Qt::WhatsThisCursor;
        case crHandPoint:
            return Qt::PointingHandCursor;
        case crSizeAll:
            return Qt::SizeAllCursor;
        default:
            return Qt::ArrowCursor;
    }
}

}  // namespace

void RegisterScreenCursor(TCursor number, const TBitmap& picture, TPoint hotSpot) {
    // Refusing 0 and below keeps the table from hiding a standard cursor; an empty picture leaves
    // an earlier registration in place.
    if (number <= 0 || picture.Empty()) return;
    // With 32 bits a pixel, each scan line can be read as QRgb values.
    QImage image = picture.Image().convertToFormat(QImage::Format_ARGB32);
    if (picture.Transparent) {
        const unsigned key = ToRgb32(ColorToRGB(picture.EffectiveTransparentColor())) & 0xFFFFFFu;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == key) line[x] = 0;
        }
    }
    // Controls already showing an earlier cursor of this number keep it until SetControlCursor is
    // called again.
    Table()[number] = QCursor(QPixmap::fromImage(image), hotSpot.X, hotSpot.Y);
}

bool RegisterScreenCursor(TCursor number, std::string_view pictureName) {
    const TNamedPicture* p = FindPicture(pictureName);
    if (!p) return false;
    RegisterScreenCursor(number, p->Picture, p->HotSpot);
    return true;
}

// Standard numbers give false, as they are never in the table.
bool ScreenCursorRegistered(TCursor number) {
    return Table().count(number) != 0;
}

void SetControlCursor(QWidget& control, TCursor number) {
    if (number == crDefault) {
        // Without a cursor of its own, the control shows its parent's.
        control.unsetCursor();
        return;
    }
    const auto it = Table().find(number);
    control.setCursor(it != Table().end() ? it->second : QCursor(StandardShape(number)));
}

}  // namespace vx
