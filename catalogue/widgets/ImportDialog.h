// The question an import asks when an incoming entry collides with an existing one: the two
// entries side by side and the seven answers. A resolver shows it from the first conflict of
// an import until the import ends.
#pragma once

#include <QDialog>
#include <QPointer>

#include "catalogue/Merge.h"

class QLabel;
class QPushButton;

namespace vx {

class TSensorBoxImportDialog : public QDialog {
public:
    explicit TSensorBoxImportDialog(QWidget* parent = nullptr);

    void SetConflict(const TImportConflict& conflict);
    // Shows the conflict modally; Esc and the close button answer Cancel.
    TImportChoice Ask(const TImportConflict& conflict);

    QPushButton* Button(TImportChoice choice) const;
    QLabel* DstLabel() const { return lbDst_; }
    QLabel* SrcLabel() const { return lbSrc_; }

private:
    void FitWidth();

    QLabel *lbDst_, *lbDstData_, *lbSrc_, *lbSrcData_;
    QWidget* panel_;
    QPushButton* buttons_[7] = {};
};

// Answers conflicts with the dialog, created on the first conflict with owner as parent and
// freed with the resolver.
class TImportDialogResolver final : public IImportResolver {
public:
    explicit TImportDialogResolver(QWidget* owner) : owner_(owner) {}
    ~TImportDialogResolver() override;
    TImportDialogResolver(const TImportDialogResolver&) = delete;
    TImportDialogResolver& operator=(const TImportDialogResolver&) = delete;

    TImportChoice Resolve(const TImportConflict& conflict) override;

private:
    QPointer<QWidget> owner_;
    QPointer<TSensorBoxImportDialog> dialog_;
};

}  // namespace vx
