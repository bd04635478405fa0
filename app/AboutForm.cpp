/*
 * Builds a fixed-size dialog from a drawn logo, constant version texts and three labels for the
 * unit's number, MAC and IP. The labels are created empty and change only through SetDeviceInfo.
 * ShowDeviceInfo resets them, then calls the reader given to the constructor, whose answer may
 * come later and is used only if the dialog still exists and no newer request was made.
 */
#include "app/AboutForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/MainForm.h"

namespace vx {
namespace {

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QPixmap Logo() {
    QPixmap pixmap(96, 96);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 60, 120), 3));
    p.setBrush(QColor(225, 235, 250));
    p.drawRoundedRect(QRectF(4, 4, 88, 88), 12, 12);
    p.setPen(QPen(QColor(200, 40, 40), 3));
    QPainterPath wave;
    wave.moveTo(12, 60);
    // Screen y grows downwards, so subtracting the bell curve lifts the line: near x = 40 it rises
    // 22 pixels above the base line at 60, with a ripple of 4 pixels added.
    for (int x = 12; x <= 84; x += 2)
        wave.lineTo(x, 60 - 22 * std::exp(-((x - 40) * (x - 40)) / 30.0) + 4 * std::sin(x / 3.0));
    p.drawPath(wave);
    QFont f = p.font();
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(30, 60, 120));
    p.drawText(QRect(4, 62, 88, 28), Qt::AlignCenter, "V4");
    return pixmap;
}

}  // namespace

TfmAbout::TfmAbout(QWidget* owner, TReadIdentity readIdentity)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      readIdentity_(std::move(readIdentity)) {
    setObjectName("fmAbout");
    setWindowTitle(Q("О программе"));
    setFixedSize(456, 159);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    auto* logo = new QLabel(this);
    logo->setPixmap(Logo());
    logo->setAlignment(Qt::AlignTop);
    row->addWidget(logo);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(1);
    row->addLayout(grid, 1);
    auto* name = new QLabel(Q("Vextor 4"), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    grid->addWidget(name, 0, 0, 1, 2);
    int r = 1;
    // Captures r by reference, so each call takes the next grid row. The five lines fill rows 1 to
    // 5, which leaves row 6 for the OK button.
    const auto line = [&](const char* caption, QLabel* value) {
        grid->addWidget(new QLabel(Q(caption), this), r, 0);
        grid->addWidget(value, r, 1);
        ++r;
    };
    line("Версия:", new QLabel(Q("0.3.0.9 alpha"), this));
    line("Релиз:", new QLabel(Q("30.09.22 15:00"), this));
    lbNumDev = new QLabel(this);
    lbNumDev->setObjectName("lbNumDev");
    lbMac = new QLabel(this);
    lbMac->setObjectName("lbMac");
    lbIp = new QLabel(this);
    lbIp->setObjectName("lbIp");
    line("Серийный номер:", lbNumDev);
    line("MAC:", lbMac);
    line("IP:", lbIp);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btOk");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, r, 1, Qt::AlignRight);
}

void TfmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWidget* owner = parentWidget()) {
        // Centres on the owner at each show: an owner at x = 100 and 1000 wide gives 100 + (1000 -
        // 456) / 2 = 372.
        const QRect g = owner->frameGeometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
}

void TfmAbout::ShowDeviceInfo() {
    SetDeviceInfo({});
    if (!readIdentity_) return;
    const int request = ++request_;
    // The answer can arrive after the dialog is destroyed, when the QPointer reads null, or after
    // another call. With two calls pending, the first answer carries 1 while request_ is 2, so it
    // is dropped.
    QPointer<TfmAbout> self(this);
    readIdentity_([self, request](TDeviceIdentity identity) {
        if (self && self->request_ == request) self->SetDeviceInfo(identity);
    });
}

void TfmAbout::SetDeviceInfo(const TDeviceIdentity& id) {
    lbNumDev->setText(id.Missing ? QString() : QString::number(id.Number));
    lbMac->setText(id.Missing ? QString() : Q(id.Mac));
    lbIp->setText(id.Missing ? QString() : Q(id.Ip));
}

}  // namespace vx
