#include "app/DockHost.h"

#include <QApplication>
#include <QByteArray>
#include <QDockWidget>
#include <QMainWindow>

#include "platform/IniFile.h"

namespace vx {
namespace {

constexpr const char* kSection = "Desktop";

// The oscilloscope's panel is never closed: the program has no window without it.
QDockWidget::DockWidgetFeatures Features(int index, bool locked) {
    if (locked) return QDockWidget::NoDockWidgetFeatures;
    QDockWidget::DockWidgetFeatures f =
        QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    if (index != dpOsc) f |= QDockWidget::DockWidgetClosable;
    return f;
}

}  // namespace

TDockHost::TDockHost(QMainWindow& window) : QObject(&window), window_(window) {
    window_.setDockNestingEnabled(true);
    for (int i = 0; i < kDockPanelCount; ++i) {
        auto* dock = new QDockWidget(QString::fromUtf8(kDockPanelCaptions[i]), &window_);
        dock->setObjectName(kDockPanelNames[i]);
        dock->setFeatures(Features(i, false));
        window_.addDockWidget(Qt::TopDockWidgetArea, dock);
        if (i > 0) {
            window_.tabifyDockWidget(panels_[0], dock);
            dock->hide();
        }
        connect(dock, &QDockWidget::visibilityChanged, this, [this, i](bool visible) {
            // A tab brought to the front becomes the active panel.
            if (visible) active_ = i;
            if (OnVisibilityChanged) OnVisibilityChanged(i, PanelVisible(i));
        });
        panels_[static_cast<std::size_t>(i)] = dock;
    }
    panels_[0]->raise();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

QWidget* TDockHost::Window(int index) const {
    return index >= 0 && index < kDockPanelCount ? Panel(index)->widget() : nullptr;
}

void TDockHost::Dock(int index, QWidget* window) {
    if (index < 0 || index >= kDockPanelCount) return;
    QDockWidget* dock = Panel(index);
    if (QWidget* old = dock->widget(); old != nullptr && old != window) old->deleteLater();
    dock->setWidget(window);
}

void TDockHost::SetActivePanel(int index) {
    if (index < 0 || index >= kDockPanelCount) {
        active_ = -1;
        return;
    }
    active_ = index;
    if (PanelVisible(index)) Panel(index)->raise();
}

bool TDockHost::PanelVisible(int index) const {
    // A panel behind another tab is shown in the layout though not on screen.
    QDockWidget* dock = Panel(index);
    return !dock->isHidden();
}

void TDockHost::SetPanelVisible(int index, bool visible) {
    QDockWidget* dock = Panel(index);
    dock->setVisible(visible);
    if (visible) {
        dock->raise();
        active_ = index;
    } else if (active_ == index) {
        active_ = -1;
    }
}

void TDockHost::SetLocked(bool locked) {
    locked_ = locked;
    for (int i = 0; i < kDockPanelCount; ++i)
        panels_[static_cast<std::size_t>(i)]->setFeatures(Features(i, locked));
}

void TDockHost::FocusChanged(QWidget* now) {
    for (QWidget* w = now; w != nullptr; w = w->parentWidget()) {
        for (int i = 0; i < kDockPanelCount; ++i)
            if (w == panels_[static_cast<std::size_t>(i)]) {
                active_ = i;
                return;
            }
    }
}

std::string TDockHost::SaveLayout() const {
    IniFile ini;
    const QByteArray state = window_.saveState(1).toBase64();
    ini.WriteString(kSection, "State",
                    std::string(state.constData(), static_cast<std::size_t>(state.size())));
    ini.WriteInteger(kSection, "Active", active_);
    for (int i = 0; i < kDockPanelCount; ++i)
        ini.WriteBool(kDockPanelNames[i], "Visible", PanelVisible(i));
    return ini.SaveToText();
}

bool TDockHost::LoadLayout(const std::string& text) {
    IniFile ini;
    ini.LoadFromText(text);
    const std::string state = ini.ReadString(kSection, "State", "");
    if (state.empty()) return false;
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(state));
    if (!window_.restoreState(bytes, 1)) return false;
    // The visible flags stand on their own, so a panel the state does not know keeps them.
    for (int i = 0; i < kDockPanelCount; ++i)
        Panel(i)->setVisible(ini.ReadBool(kDockPanelNames[i], "Visible", PanelVisible(i)));
    const int active = ini.ReadInteger(kSection, "Active", -1);
    SetActivePanel(active >= 0 && active < kDockPanelCount && PanelVisible(active) ? active : -1);
    return true;
}

}  // namespace vx
