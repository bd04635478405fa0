// Popups of the menu model on Qt's menus. Each item becomes an action of a QMenu; a proxy
// style measures and paints the actions of owner-drawn menus through the items' painters,
// finding the item through the action the menu is preparing its style option for.
#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <optional>
#include <unordered_map>

#include "toolkit/ImageList.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"
#include "toolkit/QtBridge.h"

namespace vx {

namespace {

// The frame the system draws round a popup: one line in the shadow colour, then the menu
// colour (the dialog-frame width, 3 pixels, in all).
constexpr int kPopupFrame = 3;

std::function<void(const std::string&)>& HintHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

void ShowHint(const std::string& hint) {
    if (HintHandler()) HintHandler()(hint);
}

struct TItemRef {
    TMenuItem* item = nullptr;
    std::weak_ptr<const void> life;
    TMenuItem* Get() const { return life.expired() ? nullptr : item; }
};

// A Qt menu showing one level of the model; it tags every style option with its action.
class TQtMenu final : public QMenu {
public:
    TQtMenu(TMenu& menu, QWidget* parent) : QMenu(parent), menu_(&menu) {}

    bool OwnerDraw() const { return menu_->OwnerDraw(); }
    void Map(const QAction* action, TMenuItem& item) { refs_[action] = {&item, item.LifeToken()}; }
    TMenuItem* ItemOf(const QAction* action) const {
        auto it = refs_.find(action);
        return it == refs_.end() ? nullptr : it->second.Get();
    }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        option->styleObject = const_cast<QAction*>(action);
    }

private:
    TMenu* menu_;  // outlives the popup: the popup is closed when the menu goes
    std::unordered_map<const QAction*, TItemRef> refs_;
};

const TQtMenu* MenuOf(const QWidget* w) {
    return dynamic_cast<const TQtMenu*>(w);
}

// The owner-drawn item a style option stands for, else nullptr.
TMenuItem* OwnerDrawnItem(const QStyleOption* option, const QWidget* widget) {
    const TQtMenu* menu = MenuOf(widget);
    if (!menu || !menu->OwnerDraw() || !option) return nullptr;
    const auto* action = qobject_cast<const QAction*>(option->styleObject);
    TMenuItem* item = action ? menu->ItemOf(action) : nullptr;
    return item && item->Painter ? item : nullptr;
}

// SM_CXMENUCHECK - 1 at 96 dots per inch.
constexpr int kOwnerDrawCheckRoom = 12;

class TMenuStyle final : public QProxyStyle {
public:
    TMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) {
            if (TMenuItem* item = OwnerDrawnItem(option, widget)) {
                TBitmap scratch(1, 1);
                int width = 0;
                int height = 0;
                item->Painter->MeasureItem(*item, scratch.Canvas(), width, height);
                // The width an owner-drawn item measures does not count the room a menu
                // keeps for a check mark, which the system adds to it.
                return {std::max(width + kOwnerDrawCheckRoom, 1), std::max(height, 0)};
            }
        }
        return QProxyStyle::sizeFromContents(type, TPlain(option, widget).option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuItem) {
            if (TMenuItem* item = OwnerDrawnItem(option, widget)) {
                DrawItem(*item, *static_cast<const QStyleOptionMenuItem*>(option), *painter);
                return;
            }
        }
        if (element == CE_MenuEmptyArea && MenuOf(widget) && MenuOf(widget)->OwnerDraw()) {
            painter->fillRect(option->rect, ToQColor(clMenu));
            return;
        }
        QProxyStyle::drawControl(element, TPlain(option, widget).option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const TQtMenu* menu = MenuOf(widget);
        if (menu && menu->OwnerDraw() && (element == PE_PanelMenu || element == PE_FrameMenu)) {
            const QRect r = option->rect;
            if (element == PE_PanelMenu) painter->fillRect(r, ToQColor(clMenu));
            painter->setPen(ToQColor(clBtnShadow));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (MenuOf(widget) && MenuOf(widget)->OwnerDraw()) {
            switch (metric) {
                case PM_MenuPanelWidth:
                    return kPopupFrame;
                case PM_MenuHMargin:
                case PM_MenuVMargin:
                case PM_MenuDesktopFrameWidth:
                    return 0;
                default:
                    break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        switch (hint) {
            // The system highlights disabled items too (their frame has its own colours).
            case SH_Menu_AllowActiveAndDisabled:
                return 1;
            case SH_Menu_FlashTriggeredItem:
            case SH_Menu_FadeOutOnHide:
                return 0;
            default:
                return QProxyStyle::styleHint(hint, option, widget, data);
        }
    }

private:
    // The option as the base style expects it: a menu item's without our action tag.
    // (Style options have no virtual destructor, so the copy is kept by value.)
    struct TPlain {
        std::optional<QStyleOptionMenuItem> item;
        const QStyleOption* option;
        TPlain(const QStyleOption* o, const QWidget* widget) : option(o) {
            if (const auto* m = qstyleoption_cast<const QStyleOptionMenuItem*>(o)) {
                item.emplace(*m);
                item->styleObject = const_cast<QWidget*>(widget);
                option = &*item;
            }
        }
    };

    static void DrawItem(TMenuItem& item, const QStyleOptionMenuItem& option, QPainter& painter) {
        const QRect q = option.rect;
        const TRect r = Bounds(q.x(), q.y(), q.width(), q.height());
        TCanvas canvas(painter);
        item.Painter->DrawItem(item, canvas, r, (option.state & State_Selected) != 0);
        if (option.menuItemType != QStyleOptionMenuItem::SubMenu) return;
        // The arrow of a submenu is the system's, drawn over the item.
        canvas.Pen.Color = item.Enabled() ? clBlack : clGrayText;
        canvas.Brush.Color = canvas.Pen.Color;
        const int x = r.Right - 9;
        const int y = (r.Top + r.Bottom) / 2;
        const TPoint arrow[] = {{x, y - 3}, {x + 3, y}, {x, y + 3}};
        canvas.Polygon(arrow);
    }
};

QStyle* MenuStyle() {
    static QPointer<TMenuStyle> style;
    if (!style) {
        style = new TMenuStyle;
        style->setParent(qApp);
    }
    return style;
}

QPixmap IconPixmap(const TMenuItem& item, const TMenu& menu) {
    QImage image;
    TColor mask = clNone;
    if (!item.Bitmap().Empty()) {
        image = item.Bitmap().Image();
        mask = item.Bitmap().EffectiveTransparentColor();
    } else if (menu.Images && menu.Images->Image(item.ImageIndex())) {
        image = menu.Images->Image(item.ImageIndex())->Image();
        mask = menu.Images->MaskColor(item.ImageIndex());
    }
    if (image.isNull()) return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    if (mask != clNone)
        pixmap.setMask(QBitmap::fromImage(
            image.createMaskFromColor(ToRgb32(ColorToRGB(mask)), Qt::MaskInColor)));
    return pixmap;
}

TQtMenu* BuildMenu(TMenu& menu, TMenuItem& parent, QWidget* parentWidget) {
    auto* m = new TQtMenu(menu, parentWidget);
    m->setStyle(MenuStyle());
    m->setSeparatorsCollapsible(false);
    // A press outside closes the popup and is spent there, as the system's menus do; else
    // a press on the item that opened it would open it again.
    m->setAttribute(Qt::WA_NoMouseReplay);
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem& item = *parent.Items(i);
        QString text = ToQString(item.Caption());
        if (item.ShortCut()) text += QLatin1Char('\t') + ToQString(ShortCutToText(item.ShortCut()));
        QAction* action;
        if (item.Count() > 0) {
            TQtMenu* sub = BuildMenu(menu, item, m);
            sub->setTitle(text);
            action = m->addMenu(sub);
        } else {
            action = m->addAction(text);
        }
        action->setSeparator(item.IsLine());
        action->setEnabled(item.Enabled());
        action->setVisible(item.Visible());
        if (!menu.OwnerDraw() || !item.Painter) {
            // Qt's own look: marks and icons through the action.
            action->setCheckable(item.Checked() || item.RadioItem());
            action->setChecked(item.Checked());
            const QPixmap icon = IconPixmap(item, menu);
            if (!icon.isNull()) action->setIcon(QIcon(icon));
        }
        m->Map(action, item);
    }
    return m;
}

TMenuItem* ItemOfAction(const QAction* action) {
    if (!action) return nullptr;
    // A submenu's action belongs to the submenu but is listed by the menu showing it.
    for (QObject* o = action->parent(); o; o = o->parent())
        if (const TQtMenu* m = dynamic_cast<const TQtMenu*>(o))
            if (TMenuItem* item = m->ItemOf(action)) return item;
    return nullptr;
}

QPoint AlignedPoint(QMenu& menu, TPoint p, TPopupAlign align) {
    menu.ensurePolished();
    const QSize size = menu.sizeHint();
    QPoint at(p.X, p.Y);
    if (align & TPM_CENTERALIGN) at.rx() -= size.width() / 2;
    if (align & TPM_BOTTOMALIGN) at.ry() -= size.height();
    return at;
}

}  // namespace

struct TPopupMenu::TView {
    QPointer<TQtMenu> root;
    std::function<void()> onClosed;
    // Cleared when the menu is freed, which a modal popup must notice when it returns.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

TPopupMenu::TPopupMenu(QWidget* owner) : TMenu(owner), view_(std::make_unique<TView>()) {}

TPopupMenu::~TPopupMenu() {
    *view_->alive = false;
    if (view_->root) {
        view_->onClosed = nullptr;
        delete view_->root.data();
    }
}

void TPopupMenu::Popup(int x, int y, TPopupAlign align) {
    ClosePopup();
    InstallKeyboardTracker();
    QPointer<TQtMenu> menu = BuildMenu(*this, Items(), nullptr);
    view_->root = menu;
    QObject::connect(menu, &QMenu::hovered, menu, [menu](QAction* a) {
        if (TMenuItem* item = menu ? ItemOfAction(a) : nullptr) ShowHint(item->Hint);
    });
    const std::shared_ptr<bool> alive = view_->alive;
    QAction* chosen = menu->exec(AlignedPoint(*menu, {x, y}, align));
    TItemRef ref;
    if (TMenuItem* item = menu ? ItemOfAction(chosen) : nullptr) ref = {item, item->LifeToken()};
    if (menu) menu->deleteLater();
    if (!*alive) return;  // freed by something that ran meanwhile
    view_->root = nullptr;
    ShowHint({});
    if (TMenuItem* item = ref.Get()) item->Click();
}

void TPopupMenu::PopupNonModal(TPoint p, TPopupAlign align, std::function<void()> onClosed) {
    ClosePopup();
    InstallKeyboardTracker();
    QPointer<TQtMenu> menu = BuildMenu(*this, Items(), nullptr);
    view_->root = menu;
    view_->onClosed = std::move(onClosed);
    QObject::connect(menu, &QMenu::hovered, menu, [menu](QAction* a) {
        if (TMenuItem* item = menu ? ItemOfAction(a) : nullptr) ShowHint(item->Hint);
    });
    QObject::connect(menu, &QMenu::triggered, menu, [](QAction* a) {
        TMenuItem* item = ItemOfAction(a);
        if (!item) return;
        // Through the event loop, so that the handler runs after the popup has gone.
        TItemRef ref{item, item->LifeToken()};
        QMetaObject::invokeMethod(
            qApp,
            [ref] {
                if (TMenuItem* i = ref.Get()) i->Click();
            },
            Qt::QueuedConnection);
    });
    TView* view = view_.get();
    QObject::connect(menu, &QMenu::aboutToHide, menu, [view, menu] {
        if (view->root != menu) return;
        ShowHint({});
        std::function<void()> closed = std::move(view->onClosed);
        view->onClosed = nullptr;
        menu->deleteLater();
        if (closed) closed();
    });
    menu->popup(AlignedPoint(*menu, p, align));
}

bool TPopupMenu::PoppedUp() const {
    return view_->root && view_->root->isVisible();
}

void TPopupMenu::ClosePopup() {
    TQtMenu* root = view_->root.data();
    if (!root) return;
    // Open submenus first, so that no submenu outlives its parent on screen.
    const QList<TQtMenu*> subs = root->findChildren<TQtMenu*>();
    for (TQtMenu* sub : subs)
        if (sub->isVisible()) sub->hide();
    if (root->isVisible()) root->hide();
    view_->root = nullptr;
}

QWidget* TPopupMenu::PopupWidget() const {
    return view_->root && view_->root->isVisible() ? view_->root.data() : nullptr;
}

bool TPopupMenu::IsPopupWidget(const QObject* o) const {
    const QObject* root = view_->root.data();
    for (; o && root; o = o->parent())
        if (o == root) return true;
    return false;
}

void SetMenuHintHandler(std::function<void(const std::string& hint)> handler) {
    HintHandler() = std::move(handler);
}

}  // namespace vx
