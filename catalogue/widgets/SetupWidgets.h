// Pieces both catalogue editors build from: the picture preview, the list and file
// buttons with their drawn glyphs, picture files, and the modifier keys of a click.
#pragma once

#include <QLabel>
#include <QObject>
#include <optional>
#include <string>

#include "catalogue/Picture.h"

class QAbstractButton;
class QLineEdit;
class QToolButton;

namespace vx {

// The icon of one of the editors' glyph pictures ("SBOX_*", see CataloguePictures.h):
// normal and, when there is one, the disabled look.
QIcon SetupIcon(const char* name);
QToolButton* MakeSetupButton(QWidget* parent, const char* objectName, const char* picture,
                             const QString& hint);

QLineEdit* MakeSetupEdit(QWidget* parent, const char* objectName, int maxLength);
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
