// The oscilloscope window registering from the simulated unit on the loopback: the unit,
// the link to it, the registration, and the window over them.
#pragma once

#include <memory>

#include "core/acquisition/Registration.h"
#include "core/link/DevLink.h"
#include "core/samples/Clbr.h"
#include "tests/oscilloscope/OscWindowBase.h"
#include "tests/sim/LinkFixture.h"

namespace vx::test {

class OscLoopbackWindow : public OscWindowOn<LoopbackLink> {
protected:
    void TearDown() override {
        Disconnect();
        OscWindowOn<LoopbackLink>::TearDown();
    }
    // The unit on the loopback, the link connected to it and the registration.
    void Connect(const SimUnitConfig& unit) {
        StartSim({unit});
        link_ = std::make_unique<DevLink>(LinkOptions());
        ASSERT_TRUE(link_->InitDevice(nullptr)) << link_->ErrorText();
        reg_ = std::make_unique<TRegistration>(*link_, main_, joiner_);
    }
    // The window registering through the registration, with clbr_ as the unit's
    // calibration unless env names another.
    void MakeLinkedWindow(TOscWindowEnv env, int w, int h, bool show = true) {
        if (!env.Calibration) env.Calibration = [this] { return &clbr_; };
        MakeWindow(std::move(env), w, h, false);
        win_->Control().SetRegistration(reg_.get());
        if (show) ShowWindow();
    }
    // Everything of Connect and the window gone again, for the next case of a table.
    void Disconnect() {
        win_.reset();
        reg_.reset();
        link_.reset();
        sim_.reset();
        boxes_.clear();
    }
    // The nominal calibration.
    void UseDefaultCalibration() { SetClbrDefaults(clbr_, ""); }

    std::unique_ptr<DevLink> link_;
    std::unique_ptr<TRegistration> reg_;
    TClbrData clbr_{};
};

}  // namespace vx::test
