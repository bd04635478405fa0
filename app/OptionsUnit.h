// A window unit whose global options are a table of keys in one section: the form of the
// oscilloscope's and the analysis windows' units while their windows are not built.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/OptionTable.h"
#include "app/WindowUnit.h"

namespace vx {

class TOptionsUnit : public TWindowUnit {
public:
    TOptionsUnit(const TMainConfig& config, TTraits traits, std::string section);

    const std::string& Section() const { return section_; }

protected:
    // The keys, pointing into the deriving unit's option struct (set in its constructor).
    void SetKeys(std::vector<TOptionKey> keys) { keys_ = std::move(keys); }
    void ReadOptions(const IniFile& ini) override;
    void WriteOptions(IniFile& ini) const override;

private:
    std::string section_;
    std::vector<TOptionKey> keys_;
};

}  // namespace vx
