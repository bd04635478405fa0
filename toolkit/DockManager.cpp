#include "toolkit/DockManager.h"

#include <QApplication>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/IniFile.h"
#include "toolkit/Canvas.h"
#include "toolkit/DockStyle.h"
#include "toolkit/ImageCodecs.h"
#include "toolkit/ImageList.h"
#include "toolkit/Menus.h"
#include "toolkit/QtBridge.h"

namespace vx {
namespace {

constexpr const char* kSection = "Desktop";

std::string ToBase64(const QByteArray& bytes) {
    const QByteArray b = bytes.toBase64();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QByteArray FromBase64(const std::string& text) {
    return QByteArray::fromBase64(QByteArray::fromStdString(text));
}

// Qt's saved states are handed to Qt only inside a frame of ours, since a damaged one can
// crash Qt while it restores: "VXL1", the length and the CRC-32 of Qt's bytes (32 bits
// each, little-endian), then Qt's bytes. A window state must also begin with Qt's marker
// and our layout version (32-bit big-endian ints, as Qt writes them).
constexpr char kFrameMagic[4] = {'V', 'X', 'L', '1'};
constexpr int kFrameHead = 12;

std::uint32_t Crc(const QByteArray& bytes) {
    return Crc32({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size())});
}

QByteArray Framed(const QByteArray& bytes) {
    QByteArray out(kFrameMagic, 4);
    for (const std::uint32_t v : {static_cast<std::uint32_t>(bytes.size()), Crc(bytes)})
        for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out + bytes;
}

std::uint32_t Le32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

std::uint32_t Be32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// Qt's bytes of a frame that holds; empty when anything is in doubt.
QByteArray Unframed(const QByteArray& framed) {
    if (framed.size() < kFrameHead || !framed.startsWith(QByteArray(kFrameMagic, 4))) return {};
    const QByteArray bytes = framed.mid(kFrameHead);
    if (Le32(framed, 4) != static_cast<std::uint32_t>(bytes.size()) ||
        Le32(framed, 8) != Crc(bytes))
        return {};
    return bytes;
}

// The main window's place and size as plain numbers, "x,y,width,height,maximised": the
// normal place of a maximised window, so it comes back where it was when restored.
std::string WindowPlaceText(const QMainWindow& window) {
    const bool maximized = window.isMaximized();
    QRect r = maximized ? window.normalGeometry() : window.geometry();
    // A window that came up maximised has no normal place of its own (an empty rectangle,
    // which would be written as a size of -1 and refused at the next start, leaving the
    // window unmaximised and larger than the screen): its maximised place stands in.
    if (r.width() < 1 || r.height() < 1) r = window.geometry();
    return std::to_string(r.x()) + ',' + std::to_string(r.y()) + ',' + std::to_string(r.width()) +
           ',' + std::to_string(r.height()) + ',' + (maximized ? '1' : '0');
}

// False, changing nothing, for a text that is no place a screen can have.
bool ApplyWindowPlace(QMainWindow& window, const std::string& text) {
    constexpr long kMaxCoord = 32767;
    long v[5] = {};
    const char* p = text.c_str();
    for (int i = 0; i < 5; ++i) {
        char* end = nullptr;
        errno = 0;
        v[i] = std::strtol(p, &end, 10);
        if (end == p || errno != 0 || *end != (i < 4 ? ',' : '\0')) return false;
        p = end + 1;
    }
    if (v[0] < -kMaxCoord || v[0] > kMaxCoord || v[1] < -kMaxCoord || v[1] > kMaxCoord ||
        v[2] < 1 || v[2] > kMaxCoord || v[3] < 1 || v[3] > kMaxCoord || v[4] < 0 || v[4] > 1)
        return false;
    // The place the window has already: leaving and entering the maximised state again
    // would lay the panels out for the normal size until the window system answers.
    if (WindowPlaceText(window) == text) return true;
    QRect r(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
            static_cast<int>(v[3]));
    // A place saved on a larger screen, or by a window that had grown past this one's edge,
    // comes back within the screen's free area.
    const QScreen* screen = QGuiApplication::screenAt(r.center());
    if (screen == nullptr) screen = window.screen();
    if (screen != nullptr) r = FitRectInto(r, screen->availableGeometry(), window.minimumSize());
    window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
    window.setGeometry(r);
    if (v[4] == 1) window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

QByteArray UnframedState(const QByteArray& framed, int version) {
    constexpr std::uint32_t kQtStateMarker = 0xFF;
    QByteArray state = Unframed(framed);
    if (state.size() < 8 || Be32(state, 0) != kQtStateMarker ||
        Be32(state, 4) != static_cast<std::uint32_t>(version))
        return {};
    return state;
}

}  // namespace

QRect FitRectInto(const QRect& r, const QRect& area, const QSize& minimum) {
    const int w = std::max(std::min(r.width(), area.width()), minimum.width());
    const int h = std::max(std::min(r.height(), area.height()), minimum.height());
    const int x = std::max(area.left(), std::min(r.x(), area.left() + area.width() - w));
    const int y = std::max(area.top(), std::min(r.y(), area.top() + area.height() - h));
    return {x, y, w, h};
}

namespace {

// The caption bar: the title and the close, maximise and restore buttons.
class TDockCaption final : public QWidget {
public:
    TDockCaption(const QString& caption, QWidget* parent) : QWidget(parent) {
        setObjectName("dockCaption");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 2, 0);
        row->setSpacing(1);
        title = new QLabel(caption, this);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        row->addWidget(title, 1);
        auto button = [&](const char* name, QStyle::StandardPixmap icon) {
            auto* b = new QToolButton(this);
            b->setObjectName(name);
            b->setAutoRaise(true);
            b->setIcon(style()->standardIcon(icon));
            b->setFixedSize(16, 16);
            row->addWidget(b);
            return b;
        };
        restore = button("dockRestore", QStyle::SP_TitleBarNormalButton);
        maximize = button("dockMaximize", QStyle::SP_TitleBarMaxButton);
        close = button("dockClose", QStyle::SP_TitleBarCloseButton);
    }
    QLabel* title;
    QToolButton *restore, *maximize, *close;
    const TDockStyle* look = nullptr;
    int state = disNormal;

protected:
    void paintEvent(QPaintEvent*) override {
        if (look == nullptr || height() == 0) return;
        QPainter painter(this);
        TCanvas canvas(painter);
        look->DrawCaption(canvas, {0, 0, width(), height()}, state);
    }
};

// The caption's text in the style's font for its state.
void ApplyCaptionFont(TDockCaption& bar) {
    if (bar.look == nullptr) return;
    const TFont font = bar.look->CaptionTextFont(bar.state);
    bar.title->setFont(ToQFont(font));
    QPalette palette = bar.title->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font.Color));
    bar.title->setPalette(palette);
}

// A glyph of an image list as an icon, its mask colour left out.
QIcon GlyphIcon(const TImageList& images, int index) {
    const TBitmap* bitmap = images.Image(index);
    if (bitmap == nullptr) return {};
    QImage image = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
    const TColor mask = ColorToRGB(images.MaskColor(index));
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// The site's splitters and the size of its tabs come from the dock style.
class TDockSiteStyle final : public QProxyStyle {
public:
    // Not owned; nullptr: the base style's look.
    const TDockStyle* Look = nullptr;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorDockWidgetResizeHandle && Look != nullptr) {
            TCanvas canvas(*painter);
            const QRect r = option->rect;
            Look->DrawSplitter(canvas, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, true);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_TabBarTab && Look != nullptr) {
            const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
            const bool current = tab != nullptr && tab->state.testFlag(QStyle::State_Selected);
            const std::string text = tab != nullptr ? tab->text.toStdString() : std::string();
            return {Look->TabWidth(text, current ? disActive : disNormal, DefaultTextMetrics()),
                    Look->TabPaneHeight()};
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

TDockManager::TDockManager(QMainWindow& window) : QObject(&window), window_(window) {
    window_.setDockNestingEnabled(true);
    window_.setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    connect(&window_, &QObject::destroyed, this, [this] { destroying_ = true; });
    // The site makes its tab bars as panels come together; each gets the tab menu.
    window_.installEventFilter(this);
    // The site's widgets keep the style until they are gone, which is after this manager
    // (a child of the window) has gone: it is freed later.
    siteStyle_ = new TDockSiteStyle;
    siteStyle_->setParent(qApp);
    connect(&window_, &QObject::destroyed, siteStyle_, &QObject::deleteLater);
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCaptionStates(); });
    // The window's layout goes first as the window goes, before the panels: a focused
    // caption button that goes with its panel then hands the focus on past panels already
    // gone.
    connect(window_.layout(), &QObject::destroyed, this, [this] { destroying_ = true; });
}

TDockManager::~TDockManager() {
    siteStyle_->Look = nullptr;
}

void TDockManager::UpdateCaptionStates() {
    if (destroying_) return;
    const QWidget* focus = QApplication::focusWidget();
    for (QDockWidget* dock : panels_) {
        auto* bar = static_cast<TDockCaption*>(dock->titleBarWidget());
        const int state = focus != nullptr && dock->isAncestorOf(focus) ? disFocused : disNormal;
        if (bar->state != state) {
            bar->state = state;
            ApplyCaptionFont(*bar);
            bar->update();
        }
    }
}

QDockWidget* TDockManager::AddPanel(const QString& name, const QString& caption) {
    const int index = Count();
    auto* dock = new QDockWidget(caption, &window_);
    dock->setObjectName(name);
    dock->setMinimumSize(kMinWidth, kMinHeight);
    auto* bar = new TDockCaption(caption, dock);
    dock->setTitleBarWidget(bar);
    bar->installEventFilter(this);
    dock->installEventFilter(this);
    connect(bar->close, &QToolButton::clicked, this, [this, index] { ClosePanel(index); });
    connect(bar->maximize, &QToolButton::clicked, this, [this, index] { Maximize(index); });
    connect(bar->restore, &QToolButton::clicked, this, [this] { Restore(); });
    connect(dock, &QDockWidget::windowTitleChanged, bar->title, &QLabel::setText);
    connect(dock, &QDockWidget::topLevelChanged, this, [this, index] { UpdateCaption(index); });
    window_.addDockWidget(Qt::TopDockWidgetArea, dock);
    if (index > 0) window_.tabifyDockWidget(panels_.front(), dock);
    panels_.push_back(dock);
    ApplyFeatures(index);
    UpdateCaption(index);
    return dock;
}

QDockWidget* TDockManager::Panel(int index) const {
    return index >= 0 && index < Count() ? panels_[static_cast<std::size_t>(index)] : nullptr;
}

int TDockManager::IndexOf(const QWidget* w) const {
    for (int i = 0; i < Count(); ++i)
        if (panels_[static_cast<std::size_t>(i)] == w) return i;
    return -1;
}

void TDockManager::SetStyle(const TDockStyle* style) {
    style_ = style;
    siteStyle_->Look = style;
    // The splitters of the site and its tab bars follow the style; a widget's style is not
    // handed to its children, so the tab bars get theirs as they come.
    window_.setStyle(style_ != nullptr ? siteStyle_ : nullptr);
    for (QTabBar* bar : window_.findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        bar->setStyle(style_ != nullptr ? siteStyle_ : nullptr);
    for (QDockWidget* dock : panels_) {
        auto* bar = static_cast<TDockCaption*>(dock->titleBarWidget());
        bar->look = style_;
        ApplyCaptionFont(*bar);
        const struct {
            QToolButton* button;
            int kind;
            QStyle::StandardPixmap fallback;
        } buttons[] = {{bar->close, dbkClose, QStyle::SP_TitleBarCloseButton},
                       {bar->maximize, dbkMaximize, QStyle::SP_TitleBarMaxButton},
                       {bar->restore, dbkRestore, QStyle::SP_TitleBarNormalButton}};
        for (const auto& b : buttons) {
            const int glyph = style_ != nullptr ? style_->ButtonGlyph(b.kind) : -1;
            QIcon icon;
            if (glyph >= 0 && style_->Images != nullptr) icon = GlyphIcon(*style_->Images, glyph);
            b.button->setIcon(icon.isNull() ? bar->style()->standardIcon(b.fallback) : icon);
        }
        bar->update();
    }
    Realign();
}

void TDockManager::Realign() {
    for (int i = 0; i < Count(); ++i) UpdateCaption(i);
}

void TDockManager::UpdateCaption(int index) {
    QDockWidget* dock = Panel(index);
    auto* bar = static_cast<TDockCaption*>(dock->titleBarWidget());
    // A floating panel always keeps its caption: it is the only handle of its window.
    const int height = style_ == nullptr || dock->isFloating() ? 20 : style_->CaptionHeight();
    bar->setFixedHeight(height);
    for (QWidget* w : {static_cast<QWidget*>(bar->title), static_cast<QWidget*>(bar->close),
                       static_cast<QWidget*>(bar->maximize), static_cast<QWidget*>(bar->restore)})
        w->setVisible(height > 0);
    if (height == 0) return;
    const bool closable = dock->features().testFlag(QDockWidget::DockWidgetClosable);
    bar->close->setVisible(closable);
    bar->maximize->setVisible(maximized_ != index && !dock->isFloating());
    bar->restore->setVisible(maximized_ == index);
}

void TDockManager::ApplyFeatures(int index) {
    QDockWidget* dock = Panel(index);
    QDockWidget::DockWidgetFeatures f = QDockWidget::NoDockWidgetFeatures;
    if (enabled_) {
        f = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
        if (!CloseQuery || CloseQuery(index)) f |= QDockWidget::DockWidgetClosable;
    }
    dock->setFeatures(f);
    UpdateCaption(index);
}

void TDockManager::SetEnabled(bool enabled) {
    enabled_ = enabled;
    for (int i = 0; i < Count(); ++i) ApplyFeatures(i);
}

void TDockManager::BeginUpdate() {
    if (updates_++ == 0) window_.setUpdatesEnabled(false);
}

void TDockManager::EndUpdate() {
    if (updates_ > 0 && --updates_ == 0) {
        window_.setUpdatesEnabled(true);
        window_.update();
    }
}

void TDockManager::ShowPanel(int index, bool visible) {
    QDockWidget* dock = Panel(index);
    if (dock == nullptr) return;
    if (visible && maximized_ >= 0 && maximized_ != index) Restore();
    dock->setVisible(visible);
    if (visible) dock->raise();
}

bool TDockManager::PanelVisible(int index) const {
    QDockWidget* dock = Panel(index);
    return dock != nullptr && !dock->isHidden();
}

bool TDockManager::PanelInFront(int index) const {
    if (!PanelVisible(index)) return false;
    const QTabBar* bar = TabBarOf(index);
    if (bar == nullptr) return true;
    const std::vector<int> tabs = TabPanels(*bar);
    const int current = bar->currentIndex();
    return current >= 0 && current < static_cast<int>(tabs.size()) &&
           tabs[static_cast<std::size_t>(current)] == index;
}

bool TDockManager::ClosePanel(int index) {
    QDockWidget* dock = Panel(index);
    if (dock == nullptr) return false;
    if (CloseQuery && !CloseQuery(index)) return false;
    if (maximized_ == index) Restore();
    dock->close();
    return dock->isHidden();
}

void TDockManager::Maximize(int index) {
    if (Panel(index) == nullptr || Panel(index)->isFloating()) return;
    if (maximized_ >= 0) Restore();
    beforeMaximize_.assign(panels_.size(), false);
    for (int i = 0; i < Count(); ++i) {
        QDockWidget* dock = Panel(i);
        if (i == index || dock->isFloating() || dock->isHidden()) continue;
        beforeMaximize_[static_cast<std::size_t>(i)] = true;
        dock->hide();
    }
    maximized_ = index;
    Realign();
}

void TDockManager::Restore() {
    if (maximized_ < 0) return;
    const int was = maximized_;
    maximized_ = -1;
    for (int i = 0; i < Count(); ++i)
        if (i < static_cast<int>(beforeMaximize_.size()) &&
            beforeMaximize_[static_cast<std::size_t>(i)])
            Panel(i)->show();
    beforeMaximize_.clear();
    Panel(was)->raise();
    Realign();
}

void TDockManager::Float(int index, bool floating) {
    QDockWidget* dock = Panel(index);
    if (dock == nullptr || !dock->features().testFlag(QDockWidget::DockWidgetFloatable)) return;
    if (maximized_ == index) Restore();
    dock->setFloating(floating);
    if (!floating) return;
    // The site floats a panel where it stood docked, which on a small screen may reach past
    // its edge: it comes up whole on the screen, in front.
    KeepOnScreen(*dock);
    dock->raise();
    dock->activateWindow();
}

void TDockManager::KeepOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (screen == nullptr) screen = window_.screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QRect r = window.geometry();
    const QRect placed = FitRectInto(r, area, window.minimumSize());
    if (placed != r) window.setGeometry(placed);
}

int TDockManager::CentralPanel(int except) const {
    // The group the first panel stands in, else any docked panel shown.
    for (int i = 0; i < Count(); ++i) {
        const QDockWidget* dock = Panel(i);
        if (i != except && !dock->isFloating() && !dock->isHidden()) return i;
    }
    return -1;
}

bool TDockManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::ChildPolished) {
            auto* bar = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(event)->child());
            if (bar != nullptr && bar->parent() == &window_ && !tabBars_.contains(bar)) {
                tabBars_.insert(bar);
                connect(bar, &QObject::destroyed, this, [this, bar] { tabBars_.remove(bar); });
                bar->installEventFilter(this);
                if (style_ != nullptr) bar->setStyle(siteStyle_);
            }
        }
        return false;
    }
    if (auto* bar = qobject_cast<QTabBar*>(watched)) {
        if (event->type() == QEvent::Paint && style_ != nullptr) {
            PaintTabBar(*bar);
            return true;
        }
        if (event->type() != QEvent::ContextMenu) return false;
        const auto* ce = static_cast<QContextMenuEvent*>(event);
        const std::vector<int> tabs = TabPanels(*bar);
        const int tab = bar->tabAt(ce->pos());
        const int index = tab >= 0 && tab < static_cast<int>(tabs.size())
                              ? tabs[static_cast<std::size_t>(tab)]
                              : -1;
        TPopupMenu menu(&window_);
        if (index < 0 || !BuildTabMenu(index, menu.Items())) return false;
        menu.Popup(ce->globalPos().x(), ce->globalPos().y());
        return true;
    }
    if (destroying_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const int index = IndexOf(widget);
    if (index >= 0) {
        switch (event->type()) {
            case QEvent::Close:
                // Closes from the window system (a floating panel's frame) ask too.
                if (!loading_ && !destroying_ && CloseQuery && !CloseQuery(index)) {
                    event->ignore();
                    return true;
                }
                break;
            case QEvent::ContextMenu: {
                // The docking menu belongs to the caption; inside the panel the right button
                // is its window's. X11 sends this event on the press, so a menu opened here
                // would also swallow the release the window waits for.
                const QWidget* caption = Panel(index)->titleBarWidget();
                const auto* ce = static_cast<QContextMenuEvent*>(event);
                if (caption == nullptr || !caption->geometry().contains(ce->pos())) {
                    event->accept();
                    return true;
                }
                TPopupMenu menu(&window_);
                BuildCaptionMenu(index, menu.Items());
                const QPoint at = QCursor::pos();
                menu.Popup(at.x(), at.y());
                return true;
            }
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                if (OnShowHide) OnShowHide(index, event->type() == QEvent::ShowToParent);
                break;
            default:
                break;
        }
        return false;
    }
    // The caption bar: a drag (or a double click that floats) needs Control and the left
    // button, and the site enabled.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // Without a press the site never starts a drag, so the moves need no check.
            const auto* me = static_cast<QMouseEvent*>(event);
            const bool allowed = enabled_ && me->modifiers().testFlag(Qt::ControlModifier) &&
                                 me->button() == Qt::LeftButton;
            if (!allowed) return true;
            // The site's own drag takes Control as "float, never dock"; here Control is only
            // the key that allows the drag.
            static_cast<QMouseEvent*>(event)->setModifiers(me->modifiers() & ~Qt::ControlModifier);
            break;
        }
        default:
            break;
    }
    return false;
}

void TDockManager::SetButtonHints(const QString& close, const QString& maximize,
                                  const QString& restore) {
    for (QDockWidget* dock : panels_) {
        auto* bar = static_cast<TDockCaption*>(dock->titleBarWidget());
        bar->close->setToolTip(close);
        bar->maximize->setToolTip(maximize);
        bar->restore->setToolTip(restore);
    }
}

void TDockManager::BuildCaptionMenu(int index, TMenuItem& root) {
    auto add = [this, index](TMenuItem& parent, const char* caption, int command, int tag = -1) {
        TMenuItem& item = parent.Add(
            caption, [this, index, command, tag](TMenuItem&) { RunCommand(index, command, tag); });
        item.Name =
            tag >= 0 ? std::to_string(tag) : QString::number(command, 16).toUpper().toStdString();
        return &item;
    };
    // The arrangement sub-menu is no command itself.
    TMenuItem* arrange = add(root, "Dock", 0xF000);
    arrange->Name = "mnArrange";
    for (int tag = 0; tag < 5; ++tag) add(*arrange, "Dock", 0xF000, tag);
    QDockWidget* dock = Panel(index);
    add(root, "Close", 0xF001)
        ->SetEnabled(dock->features().testFlag(QDockWidget::DockWidgetClosable));
    add(root, "Float", 0xF002)->SetEnabled(enabled_);
    add(root, "Maximize", 0xF005)->SetEnabled(maximized_ != index && !dock->isFloating());
    add(root, "Restore", 0xF006)->SetEnabled(maximized_ == index);
    arrange->SetEnabled(enabled_);
    if (OnCaptionPopup) OnCaptionPopup(index, root);
}

void TDockManager::PaintTabBar(QTabBar& bar) const {
    QPainter painter(&bar);
    TCanvas canvas(painter);
    canvas.Font.Name = bar.font().family().toStdString();
    style_->DrawTabPane(canvas, {0, 0, bar.width(), bar.height()});
    const int tabHeight = std::min(style_->TabHeight(), bar.height());
    for (int t = 0; t < bar.count(); ++t) {
        const QRect r = bar.tabRect(t);
        const int state = t == bar.currentIndex() ? disActive : disNormal;
        // Tabs stand on the pane's bottom line.
        style_->DrawTab(canvas, {r.left(), r.bottom() + 1 - tabHeight, r.right() + 1, r.bottom()},
                        bar.tabText(t).toStdString(), state);
    }
}

QTabBar* TDockManager::TabBarOf(int index) const {
    QDockWidget* dock = Panel(index);
    if (dock == nullptr || dock->isFloating() || dock->isHidden()) return nullptr;
    for (QTabBar* bar : window_.findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
        if (!bar->isVisible()) continue;
        const std::vector<int> tabs = TabPanels(*bar);
        if (std::find(tabs.begin(), tabs.end(), index) != tabs.end()) return bar;
    }
    return nullptr;
}

std::vector<int> TDockManager::TabPanels(const QTabBar& bar) const {
    // The site keeps the address of each tab's panel as the tab's data.
    std::vector<int> out;
    for (int t = 0; t < bar.count(); ++t) {
        const auto id = bar.tabData(t).value<quintptr>();
        out.push_back(IndexOf(reinterpret_cast<const QWidget*>(id)));
    }
    return out;
}

bool TDockManager::BuildTabMenu(int index, TMenuItem& root) {
    QTabBar* bar = TabBarOf(index);
    if (bar == nullptr) return false;
    auto add = [this, index](TMenuItem& parent, const char* caption, int command) {
        TMenuItem& item =
            parent.Add(caption, [this, index, command](TMenuItem&) { RunCommand(index, command); });
        item.Name = QString::number(command, 16).toUpper().toStdString();
        return &item;
    };
    QDockWidget* dock = Panel(index);
    add(root, "Close", 0xF121)
        ->SetEnabled(dock->features().testFlag(QDockWidget::DockWidgetClosable));
    add(root, "Float", 0xF002)->SetEnabled(enabled_);
    TMenuItem& tabs = root.Add("Tabs");
    tabs.Name = "mnTabs";
    const std::vector<int> panels = TabPanels(*bar);
    for (int t = 0; t < static_cast<int>(panels.size()); ++t) {
        const int panel = panels[static_cast<std::size_t>(t)];
        if (panel < 0) continue;
        TMenuItem& item = tabs.Add(Panel(panel)->windowTitle().toStdString(),
                                   [this, panel](TMenuItem&) { ShowPanel(panel, true); });
        item.Name = "tab" + std::to_string(panel);
        item.SetChecked(t == bar->currentIndex());
    }
    add(root, "Maximize", 0xF005)->SetEnabled(maximized_ != index);
    add(root, "Restore", 0xF006)->SetEnabled(maximized_ == index);
    if (OnTabPopup) OnTabPopup(index, root);
    return true;
}

void TDockManager::RunCommand(int index, int command, int tag) {
    QDockWidget* dock = Panel(index);
    if (dock == nullptr) return;
    switch (command) {
        case 0xF001:
        case 0xF121:
            ClosePanel(index);
            break;
        case 0xF002:
            Float(index, !dock->isFloating());
            break;
        case 0xF005:
            Maximize(index);
            break;
        case 0xF006:
            Restore();
            break;
        case 0xF000: {
            if (!enabled_ || tag < 0 || tag > 4) return;
            static constexpr Qt::DockWidgetArea kAreas[] = {
                Qt::TopDockWidgetArea, Qt::LeftDockWidgetArea, Qt::TopDockWidgetArea,
                Qt::RightDockWidgetArea, Qt::BottomDockWidgetArea};
            if (maximized_ >= 0) Restore();
            dock->setFloating(false);
            // The centre is the group of tabs the panels share (the site has no central
            // widget): beside it, the window would have to hold both groups' least widths.
            const int centre = tag == 0 ? CentralPanel(index) : -1;
            if (centre >= 0) {
                window_.tabifyDockWidget(Panel(centre), dock);
            } else {
                window_.addDockWidget(kAreas[tag], dock,
                                      tag == 1 || tag == 3 ? Qt::Vertical : Qt::Horizontal);
            }
            dock->show();
            dock->raise();
            break;
        }
        default:
            break;
    }
}

std::string TDockManager::SaveLayout(int active) const {
    // A change not laid out yet would be saved with sizes the next load lays out anew:
    // the layout settles first, so a layout saved, loaded and saved again is the same.
    if (QLayout* layout = window_.layout()) layout->activate();
    IniFile ini;
    ini.WriteInteger(kSection, "Version", kLayoutVersion);
    ini.WriteString(kSection, "State", ToBase64(Framed(window_.saveState(kLayoutVersion))));
    ini.WriteInteger(kSection, "Active", active);
    // The main window's place and size go with the arrangement they frame.
    ini.WriteString(kSection, "Window", WindowPlaceText(window_));
    for (int i = 0; i < Count(); ++i) {
        const std::string name = Panel(i)->objectName().toStdString();
        const bool visible =
            PanelVisible(i) || (maximized_ >= 0 && i < static_cast<int>(beforeMaximize_.size()) &&
                                beforeMaximize_[static_cast<std::size_t>(i)]);
        ini.WriteBool(name, "Visible", visible);
        ini.WriteBool(name, "Floating", Panel(i)->isFloating());
        if (Panel(i)->isFloating())
            ini.WriteString(name, "Geometry", ToBase64(Framed(Panel(i)->saveGeometry())));
    }
    return ini.SaveToText();
}

bool TDockManager::LoadLayout(const std::string& text, int& active) {
    IniFile ini;
    ini.LoadFromText(text);
    active = -1;
    if (!ini.SectionExists(kSection)) return false;
    Restore();
    loading_ = true;
    bool valid = ini.ReadInteger(kSection, "Version", 0) == kLayoutVersion;
    // Any doubt about the state leaves the arrangement as it is.
    const QByteArray state =
        UnframedState(FromBase64(ini.ReadString(kSection, "State", "")), kLayoutVersion);
    // The window first: the panels are then arranged in the size they were saved in.
    const std::string place = ini.ReadString(kSection, "Window", "");
    if (!place.empty() && !ApplyWindowPlace(window_, place)) valid = false;
    if (!valid || state.isEmpty() || !window_.restoreState(state, kLayoutVersion)) valid = false;
    // Each panel's own keys stand alone: a damaged state still gives them.
    for (int i = 0; i < Count(); ++i) {
        QDockWidget* dock = Panel(i);
        const std::string name = dock->objectName().toStdString();
        if (!ini.SectionExists(name)) continue;
        const bool floating = ini.ReadBool(name, "Floating", dock->isFloating());
        if (floating != dock->isFloating() &&
            dock->features().testFlag(QDockWidget::DockWidgetFloatable))
            dock->setFloating(floating);
        const std::string stored = ini.ReadString(name, "Geometry", "");
        const QByteArray geometry = Unframed(FromBase64(stored));
        if (floating && !stored.empty() && (geometry.isEmpty() || !dock->restoreGeometry(geometry)))
            valid = false;
        // A panel floated from behind another tab starts where the site parks such tabs, off
        // the screen. It comes within reach while still shown: a place given to a hidden
        // window is overtaken by the window system's late report of the earlier one.
        if (dock->isFloating() && !dock->isHidden()) dock->restoreGeometry(dock->saveGeometry());
        dock->setVisible(ini.ReadBool(name, "Visible", PanelVisible(i)));
    }
    // What Qt restores is not always what it saved: a floating panel's title is kept within
    // the screen's reach, and the place a panel floated by its key would dock back to is
    // measured anew. An arrangement the file did not give whole, and every floating place,
    // goes through Qt's own save and restore once, so that what loads saves and loads back
    // the same.
    if (!valid) window_.restoreState(window_.saveState(kLayoutVersion), kLayoutVersion);
    for (int i = 0; i < Count(); ++i) {
        QDockWidget* dock = Panel(i);
        if (dock->isFloating()) dock->restoreGeometry(dock->saveGeometry());
    }
    loading_ = false;
    const int stored = ini.ReadInteger(kSection, "Active", -1);
    if (stored >= 0 && stored < Count() && PanelVisible(stored)) {
        active = stored;
        Panel(stored)->raise();
    } else if (stored != -1) {
        valid = false;
    }
    Realign();
    return valid;
}

}  // namespace vx
