#include "ui/Backdrop.h"

#include <cstring>

#include "ui/Control.h"

namespace ui {

namespace {

bool Meets(const RECT& a, const RECT& b) {
    RECT meet;
    return ::IntersectRect(&meet, &a, &b) != FALSE;
}

}  // namespace

bool CBackdrop::Place(const CControlUI* control, const RECT& drawn, bool staticLayer, bool hasLayer, bool walkable) {
    Entry entry;
    entry.order = static_cast<int>(entries_.size());
    entry.walkable = walkable;
    if (hasLayer) {
        bool free = staticLayer;
        for (const RECT& live : live_) {
            if (!free) break;
            if (Meets(live, drawn)) free = false;
        }
        if (free) {
            entry.member = true;
            members_.push_back(Member{entry.order, drawn});
        } else {
            live_.push_back(drawn);
        }
    }
    entries_[control] = entry;
    return entry.member;
}

const CBackdrop::Entry* CBackdrop::Find(const CControlUI* control) const {
    auto found = entries_.find(control);
    return found == entries_.end() ? nullptr : &found->second;
}

bool CBackdrop::PaintsControl(const CControlUI* control) const {
    if (pass_ == Pass::All) return true;
    const Entry* entry = Find(control);
    if (entry == nullptr) return pass_ == Pass::OverBackdrop;
    if (entry->walkable) return true;
    return entry->member == (pass_ == Pass::BackdropOnly);
}

bool CBackdrop::PaintsOwnLayer(const CControlUI* control) const {
    if (pass_ == Pass::All) return true;
    const Entry* entry = Find(control);
    const bool member = entry != nullptr && entry->member;
    return member == (pass_ == Pass::BackdropOnly);
}

bool CBackdrop::Ready(HDC reference, CControlUI* root, const RECT& client) {
    const SIZE size{client.right - client.left, client.bottom - client.top};
    if (valid_ && canvas_.hasSize(size)) return true;
    if (root == nullptr || size.cx <= 0 || size.cy <= 0) return false;
    if (!canvas_.hasSize(size)) {
        canvas_.reset();
        if (!canvas_.create(reference, size.cx, size.cy) || canvas_.bits() == nullptr) {
            canvas_.reset();
            return false;
        }
    } else {
        std::memset(canvas_.bits(), 0, static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy) * 4);
    }
    entries_.clear();
    members_.clear();
    live_.clear();
    building_ = true;
    root->PlanBackdrop(*this, client);
    {
        PassScope scope(*this, Pass::BackdropOnly);
        const int saved = ::SaveDC(canvas_.dc());
        root->DoPaint(canvas_.dc(), client, nullptr);
        ::RestoreDC(canvas_.dc(), saved);
    }
    ::GdiFlush();
    building_ = false;
    valid_ = true;
    return true;
}

void CBackdrop::CopyTo(BYTE* bits, const RECT& rc) const {
    if (bits == nullptr || canvas_.bits() == nullptr) return;
    const size_t stride = static_cast<size_t>(canvas_.width()) * 4;
    const size_t bytes = static_cast<size_t>(rc.right - rc.left) * 4;
    for (LONG y = rc.top; y < rc.bottom; ++y) {
        const size_t offset = static_cast<size_t>(y) * stride + static_cast<size_t>(rc.left) * 4;
        std::memcpy(bits + offset, canvas_.bits() + offset, bytes);
    }
}

void CBackdrop::ControlChanged(const CControlUI* control) {
    if (!valid_ || building_) return;
    const Entry* entry = Find(control);
    if (entry != nullptr && entry->member) valid_ = false;
}

void CBackdrop::ControlMoved(const CControlUI* control, const RECT& after) {
    if (!valid_ || building_) return;
    const Entry* entry = Find(control);
    if (entry == nullptr || entry->member) {
        valid_ = false;
        return;
    }
    // A live control may move freely over what lies below it; over a backdrop layer
    // painted after it, that layer would end up beneath it.
    for (const Member& member : members_) {
        if (member.order > entry->order && Meets(member.drawn, after)) {
            valid_ = false;
            return;
        }
    }
}

void CBackdrop::Release() {
    valid_ = false;
    canvas_.reset();
    entries_.clear();
    members_.clear();
    live_.clear();
}

}  // namespace ui
