// The progress box of long operations and three small input dialogs that other windows
// create, fill, show and free.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace vx {

class TSpinEdit;

// Borderless, topmost without taking the activation, centred over its owner's client area
// (the owner's window when it is a widget, else the main window, else the screen).
class TProgressDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TProgressDialog(QWidget* owner);

    QLabel* Image = nullptr;
    QLabel* lbCaption = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btCancel = nullptr;
    bool Cancelled = false;
    std::uint32_t LastTick = 0;

    // A monotonic millisecond tick.
    static std::uint32_t TickCount();

protected:
    void showEvent(QShowEvent* event) override;
};

// "Параметры ДПКВ": tooth count, skipped teeth and the TDC tooth; a blank field reads -1.
class TInputCpsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TInputCpsDialog(QWidget* owner);
    TSpinEdit* seToothCount = nullptr;
    TSpinEdit* seToothSkip = nullptr;
    TSpinEdit* seToothTdp = nullptr;
    // The value, or -1 when blank.
    static int ValueOf(const TSpinEdit& edit);

protected:
    void showEvent(QShowEvent* event) override;
};

// One line of text; caption and button texts are set by the caller.
class TInputStrDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TInputStrDialog(QWidget* owner);
    QLineEdit* edText = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// A title and a settings file; choosing a file names the title after it unless the user
// typed the title.
class TAlignAxisUserDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TAlignAxisUserDialog(QWidget* owner);
    QLabel* lbTitle = nullptr;
    QLineEdit* edTitle = nullptr;
    QLabel* lbFile = nullptr;
    QLineEdit* edFile = nullptr;
    QToolButton* btFile = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QString Filter;
    // The open dialog; tests replace it. Returns the chosen file, empty when cancelled.
    std::function<QString()> ChooseFile;
    // A file chosen: edFile shows it; edTitle follows unless typed by the user.
    void FileChosen(const QString& path);
    bool TitleTyped() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// Centres w over the main window of the application (or the screen).
void CentreOverMainWindow(QWidget& w);

}  // namespace vx
