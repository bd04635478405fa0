// Runs test code in a forked child inside a network namespace of its own, so that
// broadcasts and neighbour-table changes never reach a real adapter or the host's
// tables. The child has only the loopback, up; a test may add a veth pair there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vx::test {

struct ChildOutcome {
    enum Kind { Passed, Skipped, Failed };
    Kind kind = Failed;
    std::string message;
};

// Gathers the child's failures; Skip ends the child at once.
class ChildCheck {
public:
    explicit ChildCheck(int reportFd) : fd_(reportFd) {}
    // Records what when cond is false; returns cond.
    bool Expect(bool cond, const std::string& what);
    [[noreturn]] void Skip(const std::string& why);
    const std::string& Failures() const { return failures_; }

private:
    int fd_;
    std::string failures_;
};

ChildOutcome RunInPrivateNetwork(const std::function<void(ChildCheck&)>& body);

// Interface set-up inside the namespace; false with errno on failure.
bool SetLinkUp(const char* name);
bool SetIpv4(const char* name, std::uint32_t ip, std::uint32_t mask);
bool CreateVethPair(const char* name, const char* peer);

// Both ends of a veth pair, up, with 10.0.0.1/24 on va and 10.0.0.2/24 on vb.
// Skips the child when the namespace may not have one.
void MakeVethPair(ChildCheck& check);

}  // namespace vx::test

#define VX_EXPECT_CHILD_PASSED(outcome)                                                   \
    do {                                                                                  \
        const ::vx::test::ChildOutcome vx_o = (outcome);                                  \
        if (vx_o.kind == ::vx::test::ChildOutcome::Skipped) GTEST_SKIP() << vx_o.message; \
        EXPECT_EQ(vx_o.kind, ::vx::test::ChildOutcome::Passed) << vx_o.message;           \
    } while (0)
