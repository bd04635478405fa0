/*
 * Shows the entries of a colour model as combo box rows and turns the user's choices back into
 * model changes. Fill makes one row per entry in the same order, so a row number is also a model
 * index. Setters change the model first and then refresh the rows. Changed is raised only from
 * Activated, so colours set by code stay silent.
 */
#include "toolkit/ColorEdit.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

#include "toolkit/QtBridge.h"

namespace vx {
namespace {

// A swatch with a frame; no colour is a white swatch crossed out.
QIcon Swatch(TColor color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    if (color == clNone) {
        p.fillRect(0, 0, 16, 12, Qt::white);
        p.drawLine(1, 10, 14, 1);
    } else {
        p.fillRect(0, 0, 16, 12, ToQColor(color));
    }
    // Qt's outline reaches one pixel beyond the given width and height, so 15 by 11 frames the
    // full 16 by 12 pixmap.
    p.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

}  // namespace

TColorEdit::TColorEdit(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setMaxVisibleItems(16);
    Fill();
    connect(this, qOverload<int>(&QComboBox::activated), this, &TColorEdit::Activated);
}

void TColorEdit::Fill() {
    filling_ = true;
    clear();
    for (const TColorEditModel::TEntry& entry : model_.Entries()) {
        const QString caption = ToQString(entry.Caption);
        if (entry.Kind == TColorEditModel::TKind::Pick)
            addItem(caption);
        else
            addItem(Swatch(TColorEditModel::DrawColor(entry.Value)), caption);
    }
    // Clearing and adding rows moves the current index, so the model's selection is put back last.
    setCurrentIndex(model_.ItemIndex());
    filling_ = false;
}

void TColorEdit::SetShowNoColor(bool show) {
    model_.SetShowNoColor(show);
    Fill();
}

void TColorEdit::SetShowDefaultColor(bool show) {
    model_.SetShowDefaultColor(show);
    Fill();
}

void TColorEdit::SetShowSystemColors(bool show) {
    model_.SetShowSystemColors(show);
    Fill();
}

void TColorEdit::SetShowCustomColor(bool show) {
    model_.SetShowCustomColor(show);
    Fill();
}

void TColorEdit::SetNoColorCaption(const QString& caption) {
    model_.SetNoColorCaption(caption.toStdString());
    Fill();
}

void TColorEdit::SetDefaultColorCaption(const QString& caption) {
    model_.SetDefaultColorCaption(caption.toStdString());
    Fill();
}

void TColorEdit::SetCustomColorCaption(const QString& caption) {
    model_.SetCustomColorCaption(caption.toStdString());
    Fill();
}

void TColorEdit::SetDefaultColor(TColor color) {
    model_.SetDefaultColor(color);
    const int at = model_.IndexOf(TColorEditModel::TKind::Default);
    // Only the icon depends on this colour, so no rebuild is needed; a negative index means the
    // entry is not listed.
    if (at >= 0) setItemIcon(at, Swatch(TColorEditModel::DrawColor(color)));
}

void TColorEdit::SetSelectedColor(TColor color) {
    const int count = model_.Count();
    model_.SetSelectedColor(color);
    // A different count means that setting the colour added or removed an entry, so the rows must
    // be rebuilt to keep matching the model.
    if (model_.Count() != count) {
        Fill();
    } else {
        filling_ = true;
        setCurrentIndex(model_.ItemIndex());
        filling_ = false;
    }
}

void TColorEdit::Activated(int index) {
    if (filling_) return;
    if (index >= 0 && index < model_.Count() &&
        model_.Entries()[index].Kind == TColorEditModel::TKind::Pick) {
        const TColor current = model_.SelectedColor();
        std::optional<TColor> chosen;
        if (PickColor) {
            chosen = PickColor(current);
        } else {
            // clNone is not a real colour, so the dialog starts from white.
            const QColor start = current == clNone ? QColor(Qt::white) : ToQColor(current);
            const QColor c = QColorDialog::getColor(start, this);
            if (c.isValid()) chosen = RGB(c.red(), c.green(), c.blue());
        }
        // The combo box already shows the pick row; cancelling returns it to the row of the
        // unchanged selection.
        if (!chosen) {
            filling_ = true;
            setCurrentIndex(model_.ItemIndex());
            filling_ = false;
            return;
        }
        SetSelectedColor(*chosen);
        // SetSelectedColor raises nothing itself, so the user's pick is announced here.
        emit Changed();
        return;
    }
    if (index == model_.ItemIndex()) return;
    model_.SetItemIndex(index);
    emit Changed();
}

}  // namespace vx
