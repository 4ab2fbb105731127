/*
 * Counts holds per owner window in one process-wide map, so EnableWindow(TRUE) runs only when an
 * owner's count falls to zero.
 */
#include "windows/OwnerHold.h"

#include <map>

namespace msg {

namespace {

// UI thread only, like the boxes.
std::map<HWND, int>& holds() {
    static std::map<HWND, int> table;
    return table;
}

}  // namespace

void OwnerHold::hold(HWND owner) {
    if (holding_ || owner == nullptr) return;
    owner_ = owner;
    holding_ = true;
    ++holds()[owner];
    ::EnableWindow(owner, FALSE);
}

void OwnerHold::release() {
    if (!holding_) return;
    holding_ = false;
    auto it = holds().find(owner_);
    if (it != holds().end() && --it->second > 0) return;
    if (it != holds().end()) holds().erase(it);
    // The owner may already be destroyed.
    if (::IsWindow(owner_)) ::EnableWindow(owner_, TRUE);
}

}  // namespace msg
