/*
 * Serves the windows with shared settings and display switches. Folders and form bounds pass
 * through the ini file; SaveFormBounds gathers a window's placement and WriteFormBounds decides
 * which keys are written. Tooltips are switched by one event filter per form, kept as its child.
 * Focus rectangles are switched by a property on each control, which a style shared by the whole
 * program reads at every drawing call.
 */
#include "app/IniRoutines.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QEvent>
#include <QProxyStyle>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

#include "platform/Files.h"
#include "platform/WinPath.h"

namespace vx {
namespace {

// A dynamic property that links SetFormFocusRect, which sets it, with TFocusRectStyle, which reads
// it while drawing.
constexpr const char* kShowFocusProperty = "ShowFocusRect";

// Draws the controls of a form whose focus rectangles are switched off as if they had no
// focus.
class TFocusRectStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w) const override {
        if (Hidden(w)) {
            if (pe == PE_FrameFocusRect) return;
            // The option is const and belongs to the caller, so the focus flag is cleared in a
            // copy. Options of another kind fall through to normal drawing.
            if (auto* b = qstyleoption_cast<const QStyleOptionButton*>(opt)) {
                QStyleOptionButton copy(*b);
                copy.state &= ~State_HasFocus;
                QProxyStyle::drawPrimitive(pe, &copy, p, w);
                return;
            }
        }
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }
    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
        if (Hidden(w)) {
            if (auto* b = qstyleoption_cast<const QStyleOptionButton*>(opt)) {
                QStyleOptionButton copy(*b);
                copy.state &= ~State_HasFocus;
                QProxyStyle::drawControl(ce, &copy, p, w);
                return;
            }
        }
        QProxyStyle::drawControl(ce, opt, p, w);
    }
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override {
        if (Hidden(w)) {
            // Sliders are drawn as complex controls with their own option type, so they need the
            // same treatment here.
            if (auto* s = qstyleoption_cast<const QStyleOptionSlider*>(opt)) {
                QStyleOptionSlider copy(*s);
                copy.state &= ~State_HasFocus;
                QProxyStyle::drawComplexControl(cc, &copy, p, w);
                return;
            }
        }
        QProxyStyle::drawComplexControl(cc, opt, p, w);
    }

private:
    // A control without the property is drawn normally; an explicit false is needed to hide its
    // focus.
    static bool Hidden(const QWidget* w) {
        if (w == nullptr) return false;
        const QVariant v = w->property(kShowFocusProperty);
        return v.isValid() && !v.toBool();
    }
};

// Swallows the tooltips of a form whose hints are switched off.
class THintFilter final : public QObject {
public:
    // The parent owns the filter, and the object name is what ApplyShowHint later finds it by.
    explicit THintFilter(QObject* parent) : QObject(parent) { setObjectName(kName); }
    static constexpr const char* kName = "vxHintFilter";
    bool Show = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true stops the event before the control sees it; every other event passes
        // through.
        return event->type() == QEvent::ToolTip && !Show;
    }
};

QStyle* FocusRectStyle() {
    // One for the program; a widget does not own its style, and this one lives to the end.
    static TFocusRectStyle* style = new TFocusRectStyle();
    return style;
}

}  // namespace

std::string ReadDirFromIni(const IniFile& ini, std::string_view section, std::string_view key,
                           const std::string& defaultFolder, const std::string& programFolder) {
    ForceDir(defaultFolder);
    std::string result = defaultFolder;
    if (ini.ValueExists(section, key)) {
        // A path that cannot be converted or does not exist leaves the default folder in place.
        const auto local = ToLocalPath(ini.ReadString(section, key, ""), programFolder);
        if (local && DirectoryExists(*local)) result = *local;
    }
    // An empty result stays empty, since adding the slash would turn it into the root folder.
    if (!result.empty() && result.back() != '/') result += '/';
    return result;
}

std::string TitleWithSuffixes(std::string_view title, bool showVersion, bool showDate) {
    std::string out(title);
    if (showVersion) {
        out += kTitleVersion;
        if (showDate) out += kTitleDate;
    }
    return out;
}

void WriteFormBounds(IniFile& ini, std::string_view formName, const TFormPlacement& placement) {
    const std::string name(formName);
    // The four bounds keys are left untouched here, so bounds stored earlier survive.
    if (placement.Maximized && !placement.Known) {
        ini.WriteBool("Form", name + ".State", false);
        return;
    }
    ini.WriteInteger("Form", name + ".Left", placement.Left);
    ini.WriteInteger("Form", name + ".Top", placement.Top);
    ini.WriteInteger("Form", name + ".Width", placement.Width);
    ini.WriteInteger("Form", name + ".Height", placement.Height);
    ini.WriteBool("Form", name + ".State", placement.Maximized);
}

void SaveFormBounds(const QWidget& form, IniFile& ini) {
    TFormPlacement p;
    p.Maximized = form.isMaximized();
    // A maximised window's frame covers the screen, so the bounds it would return to are taken
    // instead.
    const QRect r = p.Maximized ? form.normalGeometry() : form.frameGeometry();
    // An empty rectangle is invalid, which marks the restored bounds as unknown.
    p.Known = r.isValid();
    p.Left = r.x();
    p.Top = r.y();
    p.Width = r.width();
    p.Height = r.height();
    WriteFormBounds(ini, form.objectName().toStdString(), p);
}

void ApplyShowHint(QWidget& form, bool show) {
    // Found by name: the class has no meta-object of its own to cast to.
    auto* filter = static_cast<THintFilter*>(
        form.findChild<QObject*>(THintFilter::kName, Qt::FindDirectChildrenOnly));
    // The first call installs the filter on the form and the controls it has at that moment, so
    // call it once they are built. Later calls just flip the flag.
    if (filter == nullptr) {
        filter = new THintFilter(&form);
        form.installEventFilter(filter);
        for (QWidget* w : form.findChildren<QWidget*>()) w->installEventFilter(filter);
    }
    filter->Show = show;
}

void SetFormFocusRect(QWidget& form, bool show) {
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // Widgets that are neither buttons nor sliders take part by already carrying the property,
        // with either value.
        const bool knob = w->property(kShowFocusProperty).isValid();
        if (!knob && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QAbstractSlider*>(w))
            continue;
        w->setProperty(kShowFocusProperty, show);
        // The style is put on at the first hiding and stays there; when the rectangles are shown
        // again, the property alone makes it draw them normally.
        if (!show && w->style() != FocusRectStyle()) w->setStyle(FocusRectStyle());
        // Setting a dynamic property does not repaint by itself.
        w->update();
    }
}

}  // namespace vx
