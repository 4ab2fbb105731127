// Keeps a window disabled while boxes sit over it. Each box holds its owner once; the
// owner comes back when the last box over it lets go, so closing one of two boxes does
// not free the window under the other.
#pragma once

#include <windows.h>

namespace msg {

class OwnerHold {
public:
    OwnerHold() = default;
    ~OwnerHold() { release(); }
    OwnerHold(const OwnerHold&) = delete;
    OwnerHold& operator=(const OwnerHold&) = delete;

    // Disables owner (null: nothing); a second hold of the same object is ignored.
    void hold(HWND owner);
    // Lets go; the owner is enabled again when nothing else holds it. Repeats do nothing.
    void release();
    HWND owner() const { return owner_; }

private:
    HWND owner_ = nullptr;
    bool holding_ = false;
};

}  // namespace msg
