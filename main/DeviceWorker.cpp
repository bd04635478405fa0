/*
 * Runs the link's slow steps one at a time on a thread and posts each result to the main thread.
 * Begin claims the worker by raising busy_; the thread drops the flag when it is done with the
 * link and posts afterwards, so a callback may start the next step. The release store paired with
 * the acquire load in Busy makes the link's new data visible to whoever sees the flag down. Begin
 * tests and sets the flag separately, so steps must be started from one thread.
 */
#include "main/DeviceWorker.h"

#include "core/link/ClbrRead.h"
#include "core/link/DevCmd.h"
#include "platform/Log.h"

namespace vx {

TDeviceWorker::TDeviceWorker(DevLink& link, MainThread& mainThread)
    : link_(link), main_(mainThread) {}

TDeviceWorker::~TDeviceWorker() {
    if (thread_.joinable()) thread_.join();
}

bool TDeviceWorker::Begin() {
    if (Busy()) return false;
    // Assigning a new thread to a handle that is still joinable would end the program through
    // std::terminate.
    if (thread_.joinable()) thread_.join();  // ended already: only its handle is left
    busy_.store(true, std::memory_order_release);
    return true;
}

bool TDeviceWorker::InitDevice(const IniFile* config, std::function<void(const IniFile&)> mergeIp,
                               std::function<void(bool, std::string)> done) {
    if (!Begin()) return false;
    // The link keeps the object it was given; it lives as long as this worker.
    auto ini = std::make_shared<IniFile>();
    // The round trip through text gives the thread a copy that shares nothing with the caller's
    // configuration.
    if (config != nullptr) ini->LoadFromText(config->SaveToText());
    linkIni_ = ini;
    thread_ = std::thread([this, ini, mergeIp = std::move(mergeIp), done = std::move(done)] {
        const bool found = link_.InitDevice(ini.get());
        std::string error = link_.ErrorText();
        LogInfo("main", found ? "measuring unit found" : "no measuring unit: " + error);
        // The calibration is read whether or not the search found a unit.
        ReadCalibration(link_);
        // The section is copied before the flag drops, so no later step touches it meanwhile.
        auto snapshot = std::make_shared<IniFile>();
        snapshot->LoadFromText(ini->SaveToText());
        busy_.store(false, std::memory_order_release);
        main_.Post([snapshot, found, error = std::move(error), mergeIp, done] {
            if (mergeIp) mergeIp(*snapshot);
            if (done) done(found, error);
        });
    });
    return true;
}

TDeviceIdentity TDeviceWorker::Identity() const {
    TDeviceIdentity id;
    const TUnitCalibration& c = link_.Calibration();
    id.Missing = c.ClbrMissing;
    if (!id.Missing) {
        id.Number = c.ClbrData.UnitNumber;
        id.Mac = MacToStr(link_.UnitMac());
        id.Ip = IpToStr(link_.UnitAddress());
    }
    return id;
}

void TDeviceWorker::ReadIdentity(std::function<void(TDeviceIdentity)> done) {
    // Busy is tested first, so the calibration is not looked at while a step may be writing it.
    if (Busy() || !link_.Calibration().ClbrMissing) {
        // A search under way reports the identity when it ends; the about box shows it the
        // next time.
        if (done) done(Busy() ? TDeviceIdentity{} : Identity());
        return;
    }
    Begin();
    thread_ = std::thread([this, done = std::move(done)] {
        ReadCalibration(link_);
        busy_.store(false, std::memory_order_release);
        main_.Post([this, done] {
            if (done) done(Identity());
        });
    });
}

void TDeviceWorker::RereadCalibration(bool always, std::function<void()> done) {
    if (Busy() || (!always && !link_.Calibration().ClbrMissing)) {
        if (done) done();
        return;
    }
    Begin();
    thread_ = std::thread([this, done = std::move(done)] {
        ReadCalibration(link_);
        busy_.store(false, std::memory_order_release);
        main_.Post([done] {
            if (done) done();
        });
    });
}

void TDeviceWorker::CloseDevice() {
    // The link belongs to the running step, so the close is only noted here and done in Finish
    // after the join.
    if (Busy())
        closeAfter_ = true;
    else
        link_.CloseDevice();
}

void TDeviceWorker::Finish() {
    if (thread_.joinable()) thread_.join();
    if (closeAfter_) link_.CloseDevice();
    closeAfter_ = false;
}

}  // namespace vx
