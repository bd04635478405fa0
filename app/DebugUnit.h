// The debug unit (no window): section "Dbg" only.
#pragma once

#include "app/WindowUnit.h"

namespace vx {

// Section Dbg: the four bounds the debug unit keeps from run to run (read at code 6,
// written back at code 9, window or not).
class TDebugUnit final : public TWindowUnit {
public:
    explicit TDebugUnit(const TMainConfig& config);

    int Left = 350;
    int Top = 200;
    int Height = 507;
    int Width = 648;

protected:
    void ReadOptions(const IniFile& ini) override;
    void WriteOptions(IniFile& ini) const override;
};

}  // namespace vx
