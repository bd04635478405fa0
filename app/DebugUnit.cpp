/*
 * Carries four bounds through the settings file; each read passes the field's present value as the
 * default, so a missing key leaves that bound as it was.
 */
#include "app/DebugUnit.h"

namespace vx {

TDebugUnit::TDebugUnit(const TMainConfig& config) : TWindowUnit(config, {}) {}

void TDebugUnit::ReadOptions(const IniFile& ini) {
    Left = ini.ReadInteger("Dbg", "Left", Left);
    Top = ini.ReadInteger("Dbg", "Top", Top);
    Height = ini.ReadInteger("Dbg", "Height", Height);
    Width = ini.ReadInteger("Dbg", "Width", Width);
}

void TDebugUnit::WriteOptions(IniFile& ini) const {
    ini.WriteInteger("Dbg", "Left", Left);
    ini.WriteInteger("Dbg", "Top", Top);
    ini.WriteInteger("Dbg", "Height", Height);
    ini.WriteInteger("Dbg", "Width", Width);
}

}  // namespace vx
