// The synchronisation channel's range search for first-cylinder marks, run for the
// oscilloscope: the measurements (command 11 and the unit's time of watching the channel)
// go on a thread of their own, so the GUI thread never waits on the network; the progress
// dialog and its Cancel stay on the GUI thread, and the result is applied there.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/SmallDialogs.h"
#include "core/samples/AdcPrm.h"
#include "oscilloscope/autotune/LfcRangeSearch.h"

class QWidget;

namespace vx {

class DevLink;

inline constexpr const char* kLfcCaption = "МПЦ (авто)";
inline constexpr const char* kLfcProgressCaption = "Идет автонастройка МПЦ…";
inline constexpr const char* kLfcCancelText = "Отмена";

// The nominal range (volts) of a range index of the search.
double LfcNominalRange(int index);

// What a successful search changes in the synchronisation channel's controls.
struct TLfcApply {
    std::string Caption;  // the caption edit
    double Range = 0;     // the range knob, volts
    bool PdP = false;     // the pulse detectors (one of them down)
    bool PdN = false;
    // The trigger marker's new value when the trigger is on the synchronisation channel.
    bool MoveTrigger = false;
    double TriggerMarker = 0;
};
TLfcApply LfcApplyFor(const TLfcSearch& s, bool triggerOnSync);

struct TLfcAutotuneHooks {
    // The unit's link, or nullptr when it cannot be had now (the search ends with "no
    // connection"). Used only on the search thread while the search runs.
    std::function<DevLink*()> Link;
    std::function<void(std::uint8_t code)> Broadcast;
    // The header whose bytes 18..39 go into command 11 (AdcPrmBuilt).
    std::function<TAdcPrm()> Header;
    // A successful search, on the GUI thread.
    std::function<void(const TLfcSearch&)> Apply;
};

class TOscLfcAutotune final : public QObject {
    Q_OBJECT
public:
    TOscLfcAutotune(QWidget* owner, TLfcAutotuneHooks hooks);
    // Stops a search under way (between its steps) and waits for its thread.
    ~TOscLfcAutotune() override;

    // Starts the search unless one runs; done runs on the GUI thread when the search under
    // way is over, whatever its result.
    void Run(std::function<void(TLfcResult)> done = {});
    bool Running() const { return thread_.joinable(); }
    TProgressDialog* Dialog() const { return dialog_; }
    // The result of the last search that ended.
    TLfcResult LastResult() const { return last_; }

private:
    void Work(TAdcPrm header, DevLink* link);
    TLfcReading Measure(DevLink& link, TAdcPrm header, int index);
    // Waits the unit's watching time; false when the search is being stopped.
    bool Pause(int ms);
    void Step();
    void Finish(TLfcSearch search);

    QWidget* owner_;
    TLfcAutotuneHooks hooks_;
    QPointer<TProgressDialog> dialog_;
    QPointer<QWidget> focus_;
    std::vector<std::function<void(TLfcResult)>> waiting_;
    TLfcResult last_ = TLfcResult::Ok;
    std::thread thread_;
    // Written by the GUI thread (Cancel, the destructor), read by the search thread.
    std::atomic<bool> cancel_{false};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};

}  // namespace vx
