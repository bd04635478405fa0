/*
 * Routes the application's key presses and releases through one replaceable handler before the
 * receiving widget gets them. An event filter on the application object passes each event to the
 * stored handler; the tap installs itself as that handler, walks its listeners and then calls the
 * handler it displaced. Handler, owner and filter pointer live in function-local statics.
 * Constructing a listener with a tap is what chains the tap.
 */
#include "toolkit/AppMsgTapping.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace vx {
namespace {

struct THandlerSlot {
    TAppMessageHandler handler;
    const void* owner = nullptr;
};
THandlerSlot& Slot() {
    static THandlerSlot slot;
    return slot;
}

class TKeyFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        // A key event travels up the parents when ignored; the handler sees it once, on
        // its first receiver.
        QWidget* focus = QApplication::focusWidget();
        const bool first =
            focus ? watched == focus
                  : watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow();
        if (!first) return false;
        return DispatchApplicationMessage({watched, event});
    }
};

TKeyFilter*& Filter() {
    static TKeyFilter* filter = nullptr;
    return filter;
}

void EnsureFilter() {
    TKeyFilter*& filter = Filter();
    // Without an application object no filter is made: a handler set that early is stored, but
    // gets no events until SetApplicationMessageHandler is called again once qApp exists.
    if (filter || !qApp) return;
    filter = new TKeyFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace

void SetApplicationMessageHandler(TAppMessageHandler handler, const void* owner) {
    Slot().handler = std::move(handler);
    Slot().owner = owner;
    EnsureFilter();
}

void KeepApplicationMessagesFirst() {
    // The application runs the filter installed last first; installing it again moves it there.
    if (TKeyFilter* filter = Filter(); filter && qApp) qApp->installEventFilter(filter);
}

const TAppMessageHandler& ApplicationMessageHandler() {
    return Slot().handler;
}
const void* ApplicationMessageHandlerOwner() {
    return Slot().owner;
}

bool DispatchApplicationMessage(const TAppMsg& msg) {
    bool handled = false;
    // A copy: the handler may replace itself.
    if (const TAppMessageHandler h = Slot().handler) h(msg, handled);
    return handled;
}

// The handler slot is made first so that it outlives every tap.
TAppMsgTapping::TAppMsgTapping() {
    Slot();
}

TAppMsgTapping::~TAppMsgTapping() {
    // If someone else has installed a handler since, restoring the previous one would throw theirs
    // away.
    if (chained_ && ApplicationMessageHandlerOwner() == this)
        SetApplicationMessageHandler(previous_, previousOwner_);
    while (!listeners_.empty()) delete listeners_.back();
}

void TAppMsgTapping::Chain() {
    // Chaining twice would save the tap's own handler as previous_, and Dispatch would call itself
    // without end.
    if (ApplicationMessageHandlerOwner() == this) return;
    previous_ = ApplicationMessageHandler();
    previousOwner_ = ApplicationMessageHandlerOwner();
    SetApplicationMessageHandler(
        [this](const TAppMsg& msg, bool& handled) { Dispatch(msg, handled); }, this);
    chained_ = true;
}

void TAppMsgTapping::Dispatch(const TAppMsg& msg, bool& handled) {
    bool stop = false;
    // A copy: a callback may add or remove listeners.
    const std::vector<TAppMsgListener*> list = listeners_;
    for (TAppMsgListener* l : list) {
        // An earlier callback may have deleted this listener, so the live list is searched before
        // the pointer is used. A listener added meanwhile waits for the next event.
        if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
        if (!l || !l->Callback || !l->Enabled) continue;
        l->Callback(msg, handled, stop);
        if (stop) break;
    }
    if (previous_) previous_(msg, handled);
}

TAppMsgTapping& AppMsgTapping() {
    static TAppMsgTapping tap;
    return tap;
}

TAppMsgListener::TAppMsgListener(TAppMsgTapping* tap, TCallback callback, bool first)
    : Callback(std::move(callback)) {
    if (tap) tap->Chain();
    SetTap(tap);
    // SetTap has just appended the listener; without the erase it would be listed twice and called
    // twice per event.
    if (first && tap_) {
        std::erase(tap_->listeners_, this);
        tap_->listeners_.insert(tap_->listeners_.begin(), this);
    }
}

TAppMsgListener::~TAppMsgListener() {
    SetTap(nullptr);
}

void TAppMsgListener::SetTap(TAppMsgTapping* tap) {
    if (tap == tap_) return;
    if (tap_) std::erase(tap_->listeners_, this);
    tap_ = tap;
    if (tap_) tap_->listeners_.push_back(this);
}

}  // namespace vx
