// The link's slow steps (the device search, the calibration read) on a thread of their own,
// so that the GUI thread never waits for the network. One step at a time; each reports back
// through the main thread. The link works on its own copy of the configuration, whose
// section "IP" goes back into the main configuration when a search ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/MainForm.h"
#include "core/general/MainThread.h"
#include "core/link/DevLink.h"
#include "platform/IniFile.h"

namespace vx {

class TDeviceWorker {
public:
    TDeviceWorker(DevLink& link, MainThread& mainThread);
    // Joins the step under way.
    ~TDeviceWorker();
    TDeviceWorker(const TDeviceWorker&) = delete;
    TDeviceWorker& operator=(const TDeviceWorker&) = delete;

    // A step is under way.
    bool Busy() const { return busy_.load(std::memory_order_acquire); }

    // InitDevice on a copy of config (nullptr: an empty one), then ReadCalibration; done
    // runs in the main thread with the search's result after mergeIp took the copy's
    // section "IP". The result and the link's error text go into the log. False when a
    // step is under way.
    bool InitDevice(const IniFile* config, std::function<void(const IniFile& linkIni)> mergeIp,
                    std::function<void(bool found, std::string error)> done);
    // The identity, with ReadCalibration first while the block is missing.
    void ReadIdentity(std::function<void(TDeviceIdentity)> done);
    TDeviceIdentity Identity() const;

    // Reads the calibration block again on the worker's thread (when `always`, or while it
    // is missing); done runs in the main thread. With a step under way, done runs at once.
    void RereadCalibration(bool always, std::function<void()> done);

    // CloseDevice now, or after the step under way (at Finish).
    void CloseDevice();
    // Waits for the step under way and closes the link when asked to (after the GUI ended).
    void Finish();

private:
    bool Begin();
    DevLink& link_;
    MainThread& main_;
    std::thread thread_;
    std::atomic<bool> busy_{false};
    bool closeAfter_ = false;
    std::shared_ptr<IniFile> linkIni_;
};

}  // namespace vx
