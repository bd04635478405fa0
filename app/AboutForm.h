// The about window: the program's version and release, and the identity of the measuring
// unit in use (serial number, MAC, IP). Created on first use and kept; its identity is
// read again at every show while the calibration block is missing.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;

namespace vx {

struct TDeviceIdentity;

class TfmAbout final : public QDialog {
    Q_OBJECT
public:
    using TReadIdentity = std::function<void(std::function<void(TDeviceIdentity)> done)>;
    TfmAbout(QWidget* owner, TReadIdentity readIdentity);

    // Empties the three fields and asks for the identity; the fields fill when it comes.
    void ShowDeviceInfo();
    void SetDeviceInfo(const TDeviceIdentity& identity);

    QLabel* lbNumDev = nullptr;
    QLabel* lbMac = nullptr;
    QLabel* lbIp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TReadIdentity readIdentity_;
    int request_ = 0;
};

}  // namespace vx
