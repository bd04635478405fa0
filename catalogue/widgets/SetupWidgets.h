// Pieces both catalogue editors build from: the picture preview, the list and file
// buttons with their drawn glyphs, picture files, and the modifier keys of a click.
#pragma once

#include <QLabel>
#include <QObject>
#include <optional>
#include <string>

#include "catalogue/Picture.h"

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx {

// The icon of one of the editors' glyph pictures ("SBOX_*", see CataloguePictures.h):
// normal and, when there is one, the disabled look.
QIcon SetupIcon(const char* name);
QToolButton* MakeSetupButton(QWidget* parent, const char* objectName, const char* picture,
                             const QString& hint);

QLineEdit* MakeSetupEdit(QWidget* parent, const char* objectName, int maxLength);

class TSetupList;
class TSetupPictureBox;

// A list column of an editor: caption, the list (named listName) and under it the add,
// delete, up and down buttons, named buttonPrefix + "Add", "Del", "MoveUp", "MoveDown".
struct TSetupListColumn {
    TSetupList* List = nullptr;
    QToolButton *Add = nullptr, *Del = nullptr, *MoveUp = nullptr, *MoveDown = nullptr;
};
TSetupListColumn AddSetupListColumn(QWidget* owner, QBoxLayout* into, const QString& caption,
                                    const char* listName, const char* buttonPrefix,
                                    const char* addPicture, const char* delPicture);

// The picture group of a page: the preview and its open button (named by the prefix +
// "Image", e.g. "imCategoryImage" and "btCategoryImage").
struct TSetupPictureGroup {
    QGroupBox* Group = nullptr;
    TSetupPictureBox* Preview = nullptr;
    QPushButton* Open = nullptr;
};
TSetupPictureGroup MakeSetupPictureGroup(QWidget* page, const char* entryName);

// The category page both editors show: name, hint, the visible flag and the picture.
struct TSetupCategoryPage {
    QWidget* Page = nullptr;
    QLineEdit *Name = nullptr, *Hint = nullptr;
    QCheckBox* Visible = nullptr;
    TSetupPictureGroup Picture;
};
TSetupCategoryPage MakeSetupCategoryPage();
// A label for buddy that shows the buddy's hint.
QLabel* MakeSetupLabel(QWidget* parent, const QString& text, QWidget* buddy);

// A BMP file as a picture; nullopt when it cannot be read.
std::optional<TPicture> LoadPictureFile(const std::string& path);
bool SavePictureFile(const std::string& path, const TPicture& picture);

// The 58 x 58 preview of an entry's picture, centred, its bottom-left colour see-through.
class TSetupPictureBox : public QLabel {
    Q_OBJECT
public:
    explicit TSetupPictureBox(QWidget* parent = nullptr);
    void SetPicture(const TPicture* picture);
    const std::optional<TPicture>& Picture() const { return picture_; }

signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    std::optional<TPicture> picture_;
};

// Remembers the modifier keys of the last mouse click on the watched buttons, so that a
// click handler knows whether Ctrl or Shift was held at the click.
class TClickModifiers : public QObject {
public:
    explicit TClickModifiers(QObject* parent) : QObject(parent) {}
    void Watch(QAbstractButton* button);
    // The keys of the click being handled, or those held now for a keyboard press.
    Qt::KeyboardModifiers Take();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<Qt::KeyboardModifiers> last_;
};

}  // namespace vx
