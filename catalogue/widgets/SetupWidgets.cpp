#include "catalogue/widgets/SetupWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include "catalogue/widgets/SetupList.h"
#include "platform/Files.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

constexpr int kGlyph = 16;

using GlyphPainter = void (*)(QPainter&, const QColor&);

void Plus(QPainter& p, const QColor& c) {
    p.fillRect(7, 3, 3, 11, c);
    p.fillRect(3, 7, 11, 3, c);
}
void Cross(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 2.5));
    p.drawLine(4, 4, 12, 12);
    p.drawLine(12, 4, 4, 12);
}
void Up(QPainter& p, const QColor& c) {
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({{8, 3}, {14, 10}, {2, 10}}));
    p.fillRect(6, 10, 5, 4, c);
}
void Down(QPainter& p, const QColor& c) {
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({{8, 13}, {14, 6}, {2, 6}}));
    p.fillRect(6, 2, 5, 4, c);
}
void Folder(QPainter& p, const QColor& c) {
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawRect(1, 5, 13, 8);
    p.drawRect(1, 3, 5, 2);
}
void Box(QPainter& p, const QColor& c) {
    p.setPen(QPen(c.darker(130), 1));
    p.setBrush(c.lighter(160));
    p.drawRect(1, 2, 10, 12);
}
void AddCategory(QPainter& p, const QColor& c) {
    Box(p, QColor(200, 150, 40));
    p.translate(3, 3);
    p.scale(0.8, 0.8);
    Plus(p, c);
}
void DeleteCategory(QPainter& p, const QColor& c) {
    Box(p, QColor(200, 150, 40));
    p.translate(3, 3);
    p.scale(0.8, 0.8);
    Cross(p, c);
}
void AddItem(QPainter& p, const QColor& c) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(1, 1, 10, 10);
    p.translate(4, 4);
    p.scale(0.75, 0.75);
    Plus(p, c);
}
void DeleteItem(QPainter& p, const QColor& c) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(1, 1, 10, 10);
    p.translate(4, 4);
    p.scale(0.75, 0.75);
    Cross(p, c);
}
void Load(QPainter& p, const QColor& c) {
    Folder(p, QColor(230, 190, 80));
    Up(p, c);
}
void Save(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1));
    p.setBrush(c.lighter(170));
    p.drawRect(2, 2, 12, 12);
    p.fillRect(5, 3, 6, 4, Qt::white);
    p.fillRect(4, 10, 8, 4, c);
}
void RestoreGlyph(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(3, 3, 10, 10, 90 * 16, 270 * 16);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({{6, 0}, {11, 3}, {6, 6}}));
}

struct GlyphDef {
    const char* Name;
    GlyphPainter Paint;
    QColor Color;
    bool TwoGlyphs;
};

const GlyphDef kGlyphs[] = {
    {"SBOX_ADD_CTGR", AddCategory, QColor(0, 128, 0), false},
    {"SBOX_DEL_CTGR", DeleteCategory, QColor(192, 0, 0), true},
    {"SBOX_MOVE_UP", Up, QColor(0, 64, 160), false},
    {"SBOX_MOVE_DOWN", Down, QColor(0, 64, 160), false},
    {"SBOX_OPEN", Folder, QColor(230, 190, 80), false},
    {"SBOX_ADD_ITEM", AddItem, QColor(0, 128, 0), true},
    {"SBOX_DEL_ITEM", DeleteItem, QColor(192, 0, 0), true},
    {"SBOX_LOAD", Load, QColor(0, 96, 0), true},
    {"SBOX_SAVE", Save, QColor(0, 64, 160), true},
    {"SBOX_RESTORE", RestoreGlyph, QColor(160, 80, 0), true},
};

// See-through colour of the glyph pictures (their bottom-left pixel).
const QColor kSeeThrough(255, 0, 255);

}  // namespace

void RegisterSetupPictures() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const GlyphDef& g : kGlyphs) {
        TBitmap bmp(g.TwoGlyphs ? 2 * kGlyph : kGlyph, kGlyph);
        QImage& image = bmp.Image();
        image.fill(kSeeThrough);
        QPainter p(&image);
        g.Paint(p, g.Color);
        if (g.TwoGlyphs) {
            p.resetTransform();
            p.translate(kGlyph, 0);
            g.Paint(p, QColor(160, 160, 160));
        }
        p.end();
        RegisterPicture(g.Name, std::move(bmp));
    }
}

QIcon SetupIcon(const char* name) {
    RegisterSetupPictures();
    const TNamedPicture* named = FindPicture(name);
    if (!named) return {};
    QImage image = named->Picture.Image().convertToFormat(QImage::Format_ARGB32);
    const QRgb see = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == see) line[x] = 0;
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image.copy(0, 0, kGlyph, kGlyph)), QIcon::Normal);
    if (image.width() >= 2 * kGlyph)
        icon.addPixmap(QPixmap::fromImage(image.copy(kGlyph, 0, kGlyph, kGlyph)), QIcon::Disabled);
    return icon;
}

QToolButton* MakeSetupButton(QWidget* parent, const char* objectName, const char* picture,
                             const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(SetupIcon(picture));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QLineEdit* MakeSetupEdit(QWidget* parent, const char* objectName, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setMaxLength(maxLength);
    return e;
}

QLabel* MakeSetupLabel(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    if (buddy) {
        l->setBuddy(buddy);
        l->setToolTip(buddy->toolTip());
    }
    return l;
}

std::optional<TPicture> LoadPictureFile(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return std::nullopt;
    return DecodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

bool SavePictureFile(const std::string& path, const TPicture& picture) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    if (bytes.empty()) return false;
    return WriteFileAtomic(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// ---- TSetupPictureBox ----

TSetupPictureBox::TSetupPictureBox(QWidget* parent) : QLabel(parent) {
    setFixedSize(58, 58);
}

void TSetupPictureBox::SetPicture(const TPicture* picture) {
    if (picture)
        picture_ = *picture;
    else
        picture_.reset();
    update();
}

void TSetupPictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_) DrawSetupPicture(p, rect(), *picture_);
}

void TSetupPictureBox::mouseDoubleClickEvent(QMouseEvent*) {
    if (picture_) emit DoubleClicked();
}

// ---- TClickModifiers ----

void TClickModifiers::Watch(QAbstractButton* button) {
    button->installEventFilter(this);
}

Qt::KeyboardModifiers TClickModifiers::Take() {
    const Qt::KeyboardModifiers m = last_.value_or(QApplication::keyboardModifiers());
    last_.reset();
    return m;
}

bool TClickModifiers::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)
        last_ = static_cast<QMouseEvent*>(event)->modifiers();
    return QObject::eventFilter(watched, event);
}

}  // namespace vx
