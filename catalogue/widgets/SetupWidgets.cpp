/*
 * Builds the controls the catalogue editors have in common and gives them their object names,
 * hints and layouts. The column, group and page builders return structs of plain pointers; the
 * widgets themselves belong to their Qt parents. The builders rest on the small makers for
 * buttons, edits and labels, and a label copies its buddy's hint, so the hint has to be set first.
 * The rest moves pictures between BMP files and the preview, and keeps the modifier keys of a
 * mouse click until the click handler takes them.
 */
#include "catalogue/widgets/SetupWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/widgets/CataloguePictures.h"
#include "catalogue/widgets/SetupList.h"
#include "platform/Files.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

constexpr int kGlyph = 16;

}  // namespace

// An empty picture gives a null icon, so the button still exists but shows no glyph.
QIcon SetupIcon(const char* name) {
    const TBitmap picture = CataloguePicture(name);
    if (picture.Empty()) return {};
    // The loop below reads each pixel as a 32-bit QRgb, which needs this format; it also provides
    // the alpha channel.
    QImage image = picture.Image().convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel names the see-through colour. It is read before the loop, because the
    // loop overwrites that pixel too.
    const QRgb see = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == see) line[x] = 0;
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image.copy(0, 0, kGlyph, kGlyph)), QIcon::Normal);
    // A picture 32 pixels wide holds two glyphs, columns 0 to 15 for the normal look and 16 to 31
    // for the disabled one. With a narrower picture Qt derives the disabled look itself.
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

TSetupListColumn AddSetupListColumn(QWidget* owner, QBoxLayout* into, const QString& caption,
                                    const char* listName, const char* buttonPrefix,
                                    const char* addPicture, const char* delPicture) {
    constexpr int kListWidth = 190;
    const std::string prefix = buttonPrefix;
    TSetupListColumn c;
    c.Add = MakeSetupButton(owner, (prefix + "Add").c_str(), addPicture, "Добавить");
    c.Del = MakeSetupButton(owner, (prefix + "Del").c_str(), delPicture, "Удалить");
    c.MoveUp =
        MakeSetupButton(owner, (prefix + "MoveUp").c_str(), "SBOX_MOVE_UP", "Переместить вверх");
    c.MoveDown =
        MakeSetupButton(owner, (prefix + "MoveDown").c_str(), "SBOX_MOVE_DOWN", "Переместить вниз");
    // Created without a parent; it gets its owner when it is added to into at the end.
    auto* col = new QVBoxLayout;
    c.List = new TSetupList(owner);
    c.List->setObjectName(listName);
    c.List->setFixedWidth(kListWidth);
    // The list must exist before its label, which takes it as buddy, yet the label comes first in
    // the layout and so stands above it.
    col->addWidget(MakeSetupLabel(owner, caption, c.List));
    col->addWidget(c.List, 1);
    auto* row = new QHBoxLayout;
    for (QToolButton* b : {c.Add, c.Del, c.MoveUp, c.MoveDown}) row->addWidget(b);
    row->addStretch();
    col->addLayout(row);
    into->addLayout(col);
    return c;
}

TSetupPictureGroup MakeSetupPictureGroup(QWidget* page, const char* entryName) {
    const std::string name = std::string(entryName) + "Image";
    TSetupPictureGroup g;
    g.Group = new QGroupBox(" Пиктограмма ", page);
    auto* layout = new QHBoxLayout(g.Group);
    g.Preview = new TSetupPictureBox(g.Group);
    g.Preview->setObjectName(QString::fromStdString("im" + name));
    g.Open = new QPushButton(SetupIcon("SBOX_OPEN"), "Открыть", g.Group);
    g.Open->setObjectName(QString::fromStdString("bt" + name));
    layout->addWidget(g.Preview);
    layout->addWidget(g.Open);
    layout->addStretch();
    return g;
}

// The page has no parent yet: the caller has to put it into a widget or layout that takes
// ownership.
TSetupCategoryPage MakeSetupCategoryPage() {
    TSetupCategoryPage c;
    c.Page = new QWidget;
    auto* g = new QGridLayout(c.Page);
    c.Name = MakeSetupEdit(c.Page, "edCategoryName", 100);
    // Set before the label is made, since MakeSetupLabel copies the hint once and does not follow
    // later changes.
    c.Name->setToolTip("Название категории");
    c.Hint = MakeSetupEdit(c.Page, "edCategoryHint", 255);
    c.Hint->setToolTip("Описание категории");
    c.Visible = new QCheckBox("Показывать", c.Page);
    c.Visible->setObjectName("cbCategoryVisible");
    g->addWidget(MakeSetupLabel(c.Page, "Название:", c.Name), 0, 0);
    g->addWidget(c.Name, 0, 1);
    g->addWidget(MakeSetupLabel(c.Page, "Описание:", c.Hint), 1, 0);
    g->addWidget(c.Hint, 1, 1);
    g->addWidget(c.Visible, 2, 1);
    c.Picture = MakeSetupPictureGroup(c.Page, "Category");
    g->addWidget(c.Picture.Group, 3, 0, 1, 2);
    // The empty row below the picture takes the spare height, which keeps the fields together at
    // the top.
    g->setRowStretch(4, 1);
    return c;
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
    // No bytes means the picture could not be encoded. Returning here leaves a file already at
    // path untouched.
    if (bytes.empty()) return false;
    return WriteFileAtomic(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// ---- TSetupPictureBox ----

TSetupPictureBox::TSetupPictureBox(QWidget* parent) : QLabel(parent) {
    setFixedSize(58, 58);
}

// Keeps a copy, so the caller's picture may change or go away afterwards; null empties the
// preview.
void TSetupPictureBox::SetPicture(const TPicture* picture) {
    if (picture)
        picture_ = *picture;
    else
        picture_.reset();
    update();
}

void TSetupPictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_) DrawSetupPicture(p, rect(), *picture_, palette().color(backgroundRole()));
}

void TSetupPictureBox::mouseDoubleClickEvent(QMouseEvent*) {
    // An empty preview stays silent, so a receiver can count on a picture being there.
    if (picture_) emit DoubleClicked();
}

// ---- TClickModifiers ----

void TClickModifiers::Watch(QAbstractButton* button) {
    button->installEventFilter(this);
}

// Hands out the stored keys once. Without the reset, a button pressed later by keyboard would
// report the keys of an earlier mouse click.
Qt::KeyboardModifiers TClickModifiers::Take() {
    const Qt::KeyboardModifiers m = last_.value_or(QApplication::keyboardModifiers());
    last_.reset();
    return m;
}

// The filter sees the release before the button does, and the button emits clicked while handling
// it, so the keys are already stored when the click handler calls Take(). The event is passed on,
// as the button still has to react to it.
bool TClickModifiers::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)
        last_ = static_cast<QMouseEvent*>(event)->modifiers();
    return QObject::eventFilter(watched, event);
}

}  // namespace vx
