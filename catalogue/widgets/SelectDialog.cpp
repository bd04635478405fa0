/*
 * Runs a modal dialog with two owner-drawn check lists whose widgets hold only names; ticks and
 * pictures are read from the model while a row is painted. SetInputs stores the row measures and
 * passes the converted catalogue to Prepare, which resets the model and fills the lists, so it has
 * to come before Execute. A new current category refills the entry list. Clicks and the space key
 * reach the model through eventFilter, and a repaint of both lists then shows the result.
 */
#include "catalogue/widgets/SelectDialog.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "catalogue/widgets/OptionBox.h"
#include "catalogue/widgets/SensorBox.h"

namespace vx {

namespace {

// Paints each row from the model through DrawSelectRow.
class TRowDelegate final : public QAbstractItemDelegate {
public:
    using TRowOf = std::function<TSelectRow(int row)>;
    // Height and text width are kept as references to the dialog's own fields, because the
    // delegates are made in its constructor while SetInputs changes those fields later. The
    // integers must stay valid for as long as the delegate measures or paints rows.
    TRowDelegate(TRowOf rowOf, const int& height, const int& textWidth, QObject* parent)
        : QAbstractItemDelegate(parent), rowOf_(std::move(rowOf)), h_(height), tw_(textWidth) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        TSelectRow row = rowOf_(index.row());
        // The row callback passes false for the selection, which only the view knows, so it is
        // filled in here.
        row.Selected = option.state & QStyle::State_Selected;
        TBitmap bmp;
        DrawSelectRow(bmp, option.rect.width(), option.rect.height(), tw_, row, TFont{});
        p->drawImage(option.rect.topLeft(), bmp.Image());
    }
    // The 4 extra pixels are the margins of 2 above and below the pictures: an ImageHeight of 24
    // gives rows of 28.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, h_ + 4};
    }

private:
    TRowOf rowOf_;
    const int& h_;
    const int& tw_;
};

}  // namespace

TCatalogueSelectDialog::TCatalogueSelectDialog(const TTexts& texts, QWidget* parent)
    : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The child positions below are absolute and add up to this size. Across, two lists of 296 and
    // margins of 4 make 600; down, the lists end at 302, the buttons run from 306 to 330, and 4
    // remain.
    setFixedSize(600, 334);
    QFont f("Tahoma");
    f.setPointSize(8);
    setFont(f);
    lbCtgrCaption_ = new QLabel("Категории:", this);
    lbCtgrCaption_->setGeometry(4, 4, 296, 16);
    lbItemCaption_ = new QLabel(QString::fromUtf8(texts.ItemCaption), this);
    lbItemCaption_->setGeometry(300, 4, 296, 16);
    lbCtgr_ = new QListWidget(this);
    lbCtgr_->setGeometry(4, 22, 296, 280);
    lbCtgr_->setToolTip(QString::fromUtf8(texts.CtgrHint));
    lbItem_ = new QListWidget(this);
    lbItem_->setGeometry(300, 22, 296, 280);
    lbItem_->setToolTip(QString::fromUtf8(texts.ItemHint));
    for (QListWidget* l : {lbCtgr_, lbItem_}) {
        l->setUniformItemSizes(true);
        // Both objects need the filter, since Qt delivers mouse events to the viewport and key
        // events to the list itself.
        l->viewport()->installEventFilter(this);
        l->installEventFilter(this);
    }
    lbCtgr_->setItemDelegate(new TRowDelegate(
        [this](int row) {
            const auto& c = model_.Categories()[static_cast<std::size_t>(row)];
            return TSelectRow{false, model_.CategoryTicked(static_cast<std::size_t>(row)),
                              &c.Picture, c.Name};
        },
        ImageHeight, TextWidth, lbCtgr_));
    // Rows exist here only while a category is shown, so LastCategory() is a valid index whenever
    // one is painted. The row points at the model's picture and must not be kept beyond the
    // drawing.
    lbItem_->setItemDelegate(new TRowDelegate(
        [this](int row) {
            const auto& e = model_.Categories()[static_cast<std::size_t>(model_.LastCategory())]
                                .Entries[static_cast<std::size_t>(row)];
            return TSelectRow{false, model_.EntryTicked(static_cast<std::size_t>(row)), &e.Picture,
                              e.Name};
        },
        ImageHeight, TextWidth, lbItem_));
    auto button = [this](const char* text, const char* hint, int x, int w) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setGeometry(x, 306, w, 24);
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    btSelectAll_ = button("Выбрать все", texts.SelectAllHint, 4, 110);
    btDeselect_ = button("Отменить выбор", texts.DeselectHint, 118, 110);
    btOk_ = button("OK", "Выполнить действие и закрыть окно", 436, 78);
    btCancel_ = button("Отмена", "Отменить действие и закрыть окно", 518, 78);
    btOk_->setDefault(true);
    connect(btOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSelectAll_, &QPushButton::clicked, this, [this] {
        model_.SetAll(true);
        Redraw();
    });
    connect(btDeselect_, &QPushButton::clicked, this, [this] {
        model_.SetAll(false);
        Redraw();
    });
    connect(lbCtgr_, &QListWidget::currentRowChanged, this, [this] { CategoryChanged(); });
}

// Resetting the model leaves it with no shown category, so ShowCategory accepts row 0 below even
// if row 0 was also shown the last time. With no categories both lists simply stay empty.
void TCatalogueSelectDialog::Prepare(std::vector<TSelectCategory> categories) {
    lbCtgrCaption_->setToolTip(lbCtgr_->toolTip());
    lbItemCaption_->setToolTip(lbItem_->toolTip());
    model_.Reset(std::move(categories));
    // Without the block, clearing and refilling the list could run CategoryChanged in the middle
    // of the work. It lasts to the end of the method, which is why CategoryChanged is called
    // directly.
    const QSignalBlocker block(lbCtgr_);
    lbCtgr_->clear();
    lbItem_->clear();
    for (const TSelectCategory& c : model_.Categories())
        lbCtgr_->addItem(QString::fromStdString(c.Name));
    if (!model_.Categories().empty()) {
        lbCtgr_->setCurrentRow(0);
        CategoryChanged();
    }
}

bool TCatalogueSelectDialog::Execute(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
    // Centres the dialog on the active window: a window centre of (500, 400) less the dialog's own
    // (299, 166) puts the top left corner at (201, 234). With no active window the position is not
    // set here.
    if (QWidget* main = QApplication::activeWindow(); main && main != this)
        move(main->geometry().center() - rect().center());
    return exec() == QDialog::Accepted;
}

// ShowCategory refuses the category already shown and the row -1 of a list without a current row.
// The entry list then keeps its rows and its current row.
void TCatalogueSelectDialog::CategoryChanged() {
    if (!model_.ShowCategory(lbCtgr_->currentRow())) return;
    FillItems();
}

// Needs a shown category, which CategoryChanged ensures. Ticks made earlier in this category
// reappear by themselves, because the delegate asks the model for them.
void TCatalogueSelectDialog::FillItems() {
    lbItem_->clear();
    for (const TSelectEntry& e :
         model_.Categories()[static_cast<std::size_t>(model_.LastCategory())].Entries)
        lbItem_->addItem(QString::fromStdString(e.Name));
    if (lbItem_->count() > 0) lbItem_->setCurrentRow(0);
}

// Both lists are repainted because a tick in one can change the marks in the other. The rows
// themselves stay the same, so nothing is refilled.
void TCatalogueSelectDialog::Redraw() {
    lbCtgr_->viewport()->update();
    lbItem_->viewport()->update();
}

bool TCatalogueSelectDialog::eventFilter(QObject* watched, QEvent* event) {
    const bool categories = watched == lbCtgr_ || watched == lbCtgr_->viewport();
    QListWidget* list = categories ? lbCtgr_ : lbItem_;
    const TSelectList which = categories ? TSelectList::Categories : TSelectList::Entries;
    if (event->type() == QEvent::MouseButtonRelease && watched == list->viewport()) {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pos = me->position().toPoint();
        const QModelIndex index = list->indexAt(pos);
        // The active square is as wide as the row is high: with an ImageHeight of 24, x from 0 to
        // 27 toggles and 28 does not. Subtracting the row's left edge keeps this right when the
        // list is scrolled sideways.
        if (me->button() == Qt::LeftButton && index.isValid() &&
            InCheckSquare(pos.x() - list->visualRect(index).left(), ImageHeight + 4)) {
            model_.Toggle(which, static_cast<std::size_t>(index.row()));
            Redraw();
        }
    } else if (event->type() == QEvent::KeyPress && watched == list) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Space && list->currentRow() >= 0) {
            model_.Toggle(which, static_cast<std::size_t>(list->currentRow()));
            Redraw();
            // The key is consumed so that the list does not also handle the space itself. A mouse
            // release, in contrast, is passed on after the toggle.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- The two forms ----

TSensorBoxSelectDialog::TSensorBoxSelectDialog(QWidget* parent)
    : TCatalogueSelectDialog(
          {"Датчики:",
           "Список доступных категорий (для выбора категории и всех принадлежащих ей датчиков "
           "установите флажок рядом с ее именем)",
           "Список датчиков принадлежащих выбранной категории (для выбора датчика установите "
           "флажок рядом с его именем)",
           "Выбрать все категории и датчики", "Отменить выбор всех категорий и датчиков"},
          parent) {}

// The measures are set before Prepare, since filling a list may already ask the delegate for row
// heights. Selections from an earlier showing are lost, as the model starts afresh.
void TSensorBoxSelectDialog::SetInputs(const TCategorys& data, const TSensorBox& box,
                                       int textWidth) {
    ImageHeight = box.ImageHeight();
    TextWidth = textWidth;
    Prepare(TCatalogueSelectModel::FromSensors(data));
}

TOptionBoxSelectDialog::TOptionBoxSelectDialog(QWidget* parent)
    : TCatalogueSelectDialog(
          {"Настройки:",
           "Список доступных категорий (для выбора категории и всех принадлежащих ей настроек "
           "установите флажок рядом с ее именем)",
           "Список настроек принадлежащих выбранной категории (для выбора настройки установите "
           "флажок рядом с ее именем)",
           "Выбрать все категории и настройки", "Отменить выбор всех категорий и настроек"},
          parent) {}

// Follows the same order as the sensor form, but FromOptions makes no exception for a category, so
// each entry starts ticked.
void TOptionBoxSelectDialog::SetInputs(const TCtgrOptns& data, const TOptionBox& box,
                                       int textWidth) {
    ImageHeight = box.ImageHeight();
    TextWidth = textWidth;
    Prepare(TCatalogueSelectModel::FromOptions(data));
}

}  // namespace vx
