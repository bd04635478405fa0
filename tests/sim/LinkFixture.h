// Runs a link and simulated units over the loopback of this machine. Every test gets a
// port and a lock folder of its own, so that parallel test runs, and a simulator or the
// program running beside them, never meet; the adapter list is narrowed to the
// loopback, so nothing leaves the machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/link/DevLink.h"
#include "platform/Adapters.h"
#include "platform/UdpSocket.h"
#include "sim/UnitSim.h"
#include "tests/platform/TempDir.h"

namespace vx::test {

// A port that nothing on the loopback uses now.
inline std::uint16_t FreeLoopbackPort() {
    UdpSocket probe;
    SockAddr4 local;
    if (!probe.Open() || !probe.Bind(kIp4Loopback, 0) || !probe.LocalAddress(local)) return 0;
    return local.port;
}

inline constexpr std::uint32_t kLo8 = 0x7F000008;  // 127.0.0.1 plus the default IncIp

inline SimUnitConfig MakeUnit(std::uint8_t last) {
    SimUnitConfig u;
    u.Mac = MacAddress{0x02, 0x56, 0x58, 0x34, 0x00, last};
    return u;
}

class LoopbackLink : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* env = std::getenv(kAdaptersEnvVar)) savedEnv_ = env;
        ::setenv(kAdaptersEnvVar, "lo", 1);
        port_ = FreeLoopbackPort();
        ASSERT_NE(port_, 0);
        ASSERT_FALSE(locks_.path().empty());
    }
    void TearDown() override {
        sim_.reset();
        if (savedEnv_)
            ::setenv(kAdaptersEnvVar, savedEnv_->c_str(), 1);
        else
            ::unsetenv(kAdaptersEnvVar);
    }

    DevLinkOptions LinkOptions() const {
        DevLinkOptions o;
        o.port = port_;
        o.lockFolder = locks_.path();
        return o;
    }

    UnitSim& StartSim(std::vector<SimUnitConfig> units) {
        UnitSimConfig c;
        c.BindIp = kIp4Loopback;
        c.Port = port_;
        c.Units = std::move(units);
        sim_ = std::make_unique<UnitSim>(c);
        std::string error;
        EXPECT_TRUE(sim_->Start(error)) << error;
        return *sim_;
    }

    TempDir locks_;
    std::uint16_t port_ = 0;
    std::unique_ptr<UnitSim> sim_;
    std::optional<std::string> savedEnv_;
};

}  // namespace vx::test
