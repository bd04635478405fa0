/*
 * Builds common parts of the analysis windows: toolbar buttons, the column under a toolbar, rows
 * of labelled controls and the Calc button's two states. Much of it is about width, letting combo
 * boxes either shrink with the row or hold the width of their texts.
 */
#include "analyses/common/widgets/ShellParts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "toolkit/SpeedButton.h"

namespace vx {

TSpeedButton* TToolButtons::operator()(QWidget* parent, const char* caption, const char* hint,
                                       int group, bool allowAllUp) const {
    auto* b = new TSpeedButton(parent);
    b->SetCaption(caption);
    b->setToolTip(Q(hint));
    // Characters are counted after conversion, since a Cyrillic letter takes two bytes in UTF-8.
    // With the defaults, five characters give 8 + 35 = 43, and one gives 15, raised to 24.
    b->setFixedSize(std::max(Least, Padding + 7 * static_cast<int>(Q(caption).size())), 22);
    if (group > 0) {
        b->SetGroupIndex(group);
        b->SetAllowAllUp(allowAllUp);
    }
    return b;
}

TSpeedButton* TToolButtons::Named(QWidget* parent, const char* name, const char* caption,
                                  const char* hint, int group, bool allowAllUp) const {
    TSpeedButton* b = (*this)(parent, caption, hint, group, allowAllUp);
    b->setObjectName(name);
    return b;
}

QVBoxLayout* ToolbarColumn(QWidget& window, const char* toolbarName,
                           const std::function<void(QWidget* toolbar)>& buildToolbar) {
    // Constructed on the window, the layout installs itself there, so the window must not have a
    // layout yet.
    auto* root = new QVBoxLayout(&window);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* toolbar = new QWidget(&window);
    if (toolbarName != nullptr) toolbar->setObjectName(toolbarName);
    buildToolbar(toolbar);
    root->addWidget(toolbar);
    return root;
}

TControlGrid::TControlGrid(QWidget* panel, int maxWidth, int comboChars)
    : Panel(panel), Grid(new QGridLayout(panel)), MaxWidth(maxWidth), ComboChars(comboChars) {
    Grid->setContentsMargins(4, 2, 4, 2);
    Grid->setHorizontalSpacing(4);
    Grid->setVerticalSpacing(2);
}

void TControlGrid::Add(const char* label, QWidget* control, const char* hint, int row) {
    auto* l = new QLabel(Q(label), Panel);
    l->setToolTip(Q(hint));
    control->setToolTip(Q(hint));
    control->setMinimumWidth(0);
    // A combo gets its limits from FitComboToTexts, which replaces the zero minimum set above;
    // MaxWidth applies to the other controls.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        FitComboToTexts(*combo, ComboChars);
    else
        control->setMaximumWidth(MaxWidth);
    Grid->addWidget(l, row, Column);
    Grid->addWidget(control, row, Column + 1);
    // Column moves on whatever the row, so set it back to 0 before filling another row; otherwise
    // the next pair lands further right.
    Column += 2;
}

void FitComboToTexts(QComboBox& combo, int leastChars) {
    // This policy serves only to measure the width of leastChars characters.
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo.setMinimumContentsLength(leastChars);
    const int least = combo.minimumSizeHint().width();
    // The measure follows the texts as the captions change.
    combo.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The explicit minimum overrides the size hint's, which now follows the widest text and would
    // stop the combo from shrinking.
    combo.setMinimumWidth(least);
    combo.setMaximumWidth(QWIDGETSIZE_MAX);
    combo.setSizePolicy(QSizePolicy::Maximum, combo.sizePolicy().verticalPolicy());
}

void HoldComboToTexts(QComboBox& combo) {
    combo.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The minimum also drops when long texts go. The connections watch the model set at this
    // moment; a model set later is not followed.
    const auto hold = [c = &combo] { c->setMinimumWidth(c->sizeHint().width()); };
    hold();
    const QAbstractItemModel* m = combo.model();
    QObject::connect(m, &QAbstractItemModel::rowsInserted, &combo, hold);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, &combo, hold);
    QObject::connect(m, &QAbstractItemModel::dataChanged, &combo, hold);
    QObject::connect(m, &QAbstractItemModel::modelReset, &combo, hold);
}

void ShowCalcRunning(QAbstractButton& button, bool running) {
    // A disabled button cannot be clicked, so it starts no second run meanwhile.
    button.setEnabled(!running);
    button.setText(running ? Q("Идет анализ…") : Q("Анализ"));
}

}  // namespace vx
