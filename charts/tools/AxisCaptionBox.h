// The caption box of an axis: the signal's number in a shaded cell and its name, written
// horizontally or upwards, at the top of the axis.
#pragma once

#include <string>

#include "charts/tools/AxisPrmBox.h"

namespace vx {

enum TCaptionAlignment : std::uint8_t { caHorizontal, caVertical };

class TAxisCaptionBox : public TCustomAxisPrmBox {
public:
    explicit TAxisCaptionBox(TAxisControlToolEx* owner);

    const std::string& Number() const { return number_; }
    void SetNumber(const std::string& value);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    bool VisibleNumber() const { return visibleNumber_; }
    void SetVisibleNumber(bool value);
    bool VisibleCaption() const { return visibleCaption_; }
    void SetVisibleCaption(bool value);
    TCaptionAlignment Alignment() const { return alignment_; }
    void SetAlignment(TCaptionAlignment value);
    bool DefaultVisibleNumber() const { return defVisibleNumber_; }
    bool DefaultVisibleCaption() const { return defVisibleCaption_; }
    TCaptionAlignment DefaultAlignment() const { return defAlignment_; }

    void SetMenuOption(int index, bool value) override;
    void UpdateLayout(bool fit) override;
    void PreparePopupMenu() override;
    void SaveDefaults() override;
    void RestoreDefaults() override;
    void Draw(TChart& chart, TCanvas& canvas) override;

    // The text font for a thickness across the text.
    static TFont TextFont(int thickness);

private:
    bool RightOfPlotMiddle() const;

    std::string number_;
    std::string caption_;
    bool visibleNumber_ = true;
    bool visibleCaption_ = true;
    TCaptionAlignment alignment_ = caHorizontal;
    bool defVisibleNumber_ = true, defVisibleCaption_ = true;
    TCaptionAlignment defAlignment_ = caHorizontal;
};

}  // namespace vx
