// The program-wide message tap: listeners see the application's key events before the
// focused widget does, in list order; a listener may take an event (Handled) and stop the
// later listeners (Stop). The application's message handler installed before the tap is
// called after the listeners in every case.
#pragma once

#include <functional>
#include <vector>

class QObject;
class QEvent;

namespace vx {

// One key event on its way to its receiver (the focused widget, or a window without one).
struct TAppMsg {
    QObject* Receiver = nullptr;
    QEvent* Event = nullptr;
};
// Handled swallows the event.
using TAppMessageHandler = std::function<void(const TAppMsg& msg, bool& handled)>;

// The application's one message handler; owner tells who installed it (nullptr: nobody
// in particular). An application-wide event filter calls it for every key event.
void SetApplicationMessageHandler(TAppMessageHandler handler, const void* owner = nullptr);
const TAppMessageHandler& ApplicationMessageHandler();
// Puts the handler's filter ahead of the application's other event filters again, installed
// before or after it: a window that filters the application's keys calls it after installing
// its own filter, so the handler still sees every key first.
void KeepApplicationMessagesFirst();
const void* ApplicationMessageHandlerOwner();
// What the filter does with one event; tests call it directly.
bool DispatchApplicationMessage(const TAppMsg& msg);

class TAppMsgListener;

class TAppMsgTapping {
public:
    TAppMsgTapping();
    // Puts the handler chained before back; frees the listeners still in the list.
    ~TAppMsgTapping();
    TAppMsgTapping(const TAppMsgTapping&) = delete;
    TAppMsgTapping& operator=(const TAppMsgTapping&) = delete;

    // Installs the tap's handler unless it is installed, remembering the one before.
    void Chain();
    bool Chained() const { return chained_; }
    int Count() const { return static_cast<int>(listeners_.size()); }
    TAppMsgListener* Listeners(int i) const { return listeners_[static_cast<std::size_t>(i)]; }
    // The tap's handler: listeners in order, then the chained handler.
    void Dispatch(const TAppMsg& msg, bool& handled);

private:
    friend class TAppMsgListener;
    std::vector<TAppMsgListener*> listeners_;
    TAppMessageHandler previous_;
    const void* previousOwner_ = nullptr;
    bool chained_ = false;
};

// The program's tap.
TAppMsgTapping& AppMsgTapping();

class TAppMsgListener {
public:
    using TCallback = std::function<void(const TAppMsg& msg, bool& handled, bool& stop)>;
    // Chains the tap and joins its list at the end, or at its head when first is set (a
    // listener that must see the keys before those already in the list).
    explicit TAppMsgListener(TAppMsgTapping* tap, TCallback callback = {}, bool first = false);
    ~TAppMsgListener();
    TAppMsgListener(const TAppMsgListener&) = delete;
    TAppMsgListener& operator=(const TAppMsgListener&) = delete;

    TAppMsgTapping* Tap() const { return tap_; }
    void SetTap(TAppMsgTapping* tap);

    bool Enabled = true;
    TCallback Callback;

private:
    TAppMsgTapping* tap_ = nullptr;
};

}  // namespace vx
