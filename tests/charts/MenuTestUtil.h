// Helpers of the menu tests: a small icon, a popup that shows every part of the look, keys
// sent to a widget, pictures of widgets saved for review.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <string>

#include "toolkit/Bitmap.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"

namespace vx::menutest {

// A side x side picture: a blue square with a yellow dot on magenta, which is left out.
inline TBitmap Icon(int side) {
    TBitmap b(side, side, clFuchsia);
    for (int y = 2; y < side - 2; ++y)
        for (int x = 2; x < side - 2; ++x) b.SetPixel(x, y, RGB(40, 90, 200));
    for (int y = side / 2 - 2; y < side / 2 + 2; ++y)
        for (int x = side / 2 - 2; x < side / 2 + 2; ++x) b.SetPixel(x, y, RGB(250, 220, 40));
    return b;
}

inline void SaveForReview(const TBitmap& b, const std::string& name) {
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    b.SavePngFile(std::string(VX_TEST_OUTPUT_DIR) + "/" + name + ".png");
}

inline TBitmap Grab(QWidget& w) {
    TBitmap b;
    b.Image() = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return b;
}

inline void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = {}) {
    if (!w) return;
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

// A key typed as a keyboard does it: the modifier keys go down first and up last (keys
// outside ASCII too, which the test library's key clicks refuse).
inline void TypeKey(QWidget* w, int key, Qt::KeyboardModifiers mods = {}) {
    const auto send = [w](QEvent::Type type, int k, Qt::KeyboardModifiers m) {
        QKeyEvent e(type, k, m);
        QApplication::sendEvent(w, &e);
    };
    if (mods & Qt::AltModifier) send(QEvent::KeyPress, Qt::Key_Alt, {});
    send(QEvent::KeyPress, key, mods);
    send(QEvent::KeyRelease, key, mods);
    if (mods & Qt::AltModifier) send(QEvent::KeyRelease, Qt::Key_Alt, mods);
}

// Runs what was queued through the event loop (clicks, selections, returns of lent items).
inline void Settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// Items with icons, check boxes, radio marks, disabled items, shortcuts, separators and a
// submenu; the first image of the menu's image list is the icon.
inline void FillShowcase(TMenu& menu) {
    TMenuItem& root = menu.Items();
    TMenuItem& open = root.Add("&Открыть...");
    open.SetImageIndex(0);
    open.SetShortCut(scCtrl | 'O');
    TMenuItem& pin = root.Add("&Закрепить");
    pin.SetImageIndex(0);
    pin.SetChecked(true);
    root.Add("-");
    root.Add("&Сетка").SetChecked(true);
    root.Add("&Легенда").Tag = 0x800000;
    root.Add("-");
    for (const char* caption : {"Линия", "Точки"}) {
        TMenuItem& radio = root.Add(caption);
        radio.SetRadioItem(true);
        radio.SetGroupIndex(1);
    }
    root.Items(6)->SetChecked(true);
    root.Add("-");
    TMenuItem& remove = root.Add("&Удалить");
    remove.SetImageIndex(0);
    remove.SetShortCut(VK_DELETE);
    remove.SetEnabled(false);
    TMenuItem& print = root.Add("&Печать");
    print.SetShortCut(scCtrl | 'P');
    print.SetEnabled(false);
    TMenuItem& exportItem = root.Add("&Экспорт");
    exportItem.Add("PNG");
    exportItem.Add("SVG");
    root.Add("Снимок экрана").SetShortCut(VK_SNAPSHOT);
    root.Add("Выделенный").Tag = 0x4000000;
}

}  // namespace vx::menutest
