/*
 * Passes the reading and writing of a unit's options to the option table, with the section and key
 * list held here.
 */
#include "app/OptionsUnit.h"

#include <utility>

namespace vx {

TOptionsUnit::TOptionsUnit(const TMainConfig& config, TTraits traits, std::string section)
    : TWindowUnit(config, traits), section_(std::move(section)) {}

void TOptionsUnit::ReadOptions(const IniFile& ini) {
    ReadOptionKeys(ini, section_, keys_);
}

void TOptionsUnit::WriteOptions(IniFile& ini) const {
    WriteOptionKeys(ini, section_, keys_);
}

}  // namespace vx
