// A colour edit: a drop-down list of colour swatches with optional entries for no colour,
// the edit's default colour and the system colours, and an entry that asks the user for
// another colour (added to the list as a custom colour).
#pragma once

#include <QComboBox>
#include <functional>
#include <optional>

#include "toolkit/ColorEditModel.h"

namespace vx {

class TColorEdit final : public QComboBox {
    Q_OBJECT
public:
    explicit TColorEdit(QWidget* parent = nullptr);

    const TColorEditModel& Model() const { return model_; }

    void SetShowNoColor(bool show);
    void SetShowDefaultColor(bool show);
    void SetShowSystemColors(bool show);
    void SetShowCustomColor(bool show);
    void SetNoColorCaption(const QString& caption);
    void SetDefaultColorCaption(const QString& caption);
    void SetCustomColorCaption(const QString& caption);
    void SetDefaultColor(TColor color);
    TColor DefaultColor() const { return model_.DefaultColor(); }

    // clNone for no colour; the default colour while the default entry is selected.
    TColor SelectedColor() const { return model_.SelectedColor(); }
    // Shows a colour without raising Changed.
    void SetSelectedColor(TColor color);

    // Asks for another colour, starting from the current one; nothing when cancelled.
    // Unset: the system's colour dialog.
    std::function<std::optional<TColor>(TColor current)> PickColor;

signals:
    // The user chose a colour.
    void Changed();

private:
    void Fill();
    void Activated(int index);

    TColorEditModel model_;
    bool filling_ = false;
};

}  // namespace vx
