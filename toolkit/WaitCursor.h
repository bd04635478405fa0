// The hourglass over the whole application while a long operation runs; the previous
// cursor comes back when the object goes, on every path out.
#pragma once

namespace vx {

class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool set_ = false;
};

}  // namespace vx
