/*
 * Builds and keeps the backdrop buffer of a layered window. Ready clears the plan, has the root
 * walk the tree in paint order calling Place, and then either keeps the existing base or paints
 * the root again in the BackdropOnly pass into the canvas. Place decides membership from the
 * static flag and from overlaps with live rectangles placed earlier, and tracks the leading run of
 * client-covering layers as the planned base. ControlChanged, ControlMoved and ControlGone clear
 * valid_ or the base so that the next Ready rebuilds. PaintsControl and PaintsOwnLayer split each
 * frame between the buffer and live drawing, and CopyTo seeds a frame's pixels from the buffer.
 */
#include "ui/Backdrop.h"

#include <cstring>

#include "ui/Control.h"
#include "ui/TabLayout.h"

namespace ui {

namespace {

// A page of a tab layout comes and goes with a switch: its layers never join the base.
bool OnAPage(const CControlUI* control) {
    // Every ancestor is checked, so a control nested anywhere below a tab layout counts, not only
    // a page itself.
    for (const CControlUI* parent = control->GetParent(); parent != nullptr; parent = parent->GetParent()) {
        if (dynamic_cast<const CTabLayoutUI*>(parent) != nullptr) return true;
    }
    return false;
}

// RECT edges are exclusive, so rectangles that merely touch, like {0,0,10,10} and {10,0,20,10}, do
// not meet.
bool Meets(const RECT& a, const RECT& b) {
    RECT meet;
    return ::IntersectRect(&meet, &a, &b) != FALSE;
}

}  // namespace

bool CBackdrop::Place(const CControlUI* control, const RECT& drawn, bool staticLayer, bool hasLayer, bool walkable) {
    Entry entry;
    // The order is the number of entries placed before this one, i.e. the control's position in
    // paint order.
    entry.order = static_cast<int>(entries_.size());
    entry.walkable = walkable;
    if (hasLayer) {
        // A non-static layer starts out not free and so becomes live; a static one joins only if
        // no earlier live rectangle meets it.
        bool free = staticLayer;
        for (const RECT& live : live_) {
            if (!free) break;
            if (Meets(live, drawn)) free = false;
        }
        if (free) {
            entry.member = true;
            members_.push_back(Member{entry.order, drawn});
            // The base grows only while every member so far covers the client outside a page; the
            // first member that does not, or any live layer (477), ends the run for good.
            if (baseRun_ && CoversMostOfClient(drawn) && !OnAPage(control)) {
                entry.base = true;
                planBase_.push_back(BaseLayer{control, drawn});
            } else {
                baseRun_ = false;
            }
        } else {
            // Later static layers that meet this rectangle cannot join, because they would have to
            // be painted above it.
            live_.push_back(drawn);
            baseRun_ = false;
        }
    }
    // Controls without a layer are recorded too, so that PaintsControl can still pass walkable
    // containers through.
    entries_[control] = entry;
    return entry.member;
}

const CBackdrop::Entry* CBackdrop::Find(const CControlUI* control) const {
    auto found = entries_.find(control);
    return found == entries_.end() ? nullptr : &found->second;
}

bool CBackdrop::CoversMostOfClient(const RECT& drawn) const {
    const long long area = static_cast<long long>(drawn.right - drawn.left) * (drawn.bottom - drawn.top);
    const long long client = static_cast<long long>(client_.right - client_.left) * (client_.bottom - client_.top);
    // At least three quarters of the client: 780x580 = 452400 against 800x600 = 480000 gives
    // 1809600 >= 1440000. The long long products avoid int overflow.
    return area * 4 >= client * 3;
}

// Order counts: the same controls in a different order do not match.
bool CBackdrop::SameLayers(const std::vector<BaseLayer>& a, const std::vector<BaseLayer>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].control != b[i].control || ::EqualRect(&a[i].drawn, &b[i].drawn) == FALSE) return false;
    }
    return true;
}

void CBackdrop::KeepOnlyTheBase() {
    // Indexed by order, which Place assigns as 0..size-1.
    std::vector<bool> base(entries_.size(), false);
    for (auto& item : entries_) {
        Entry& entry = item.second;
        if (entry.base) {
            base[static_cast<size_t>(entry.order)] = true;
        } else {
            // Non-base layers lose membership, so the OverBackdrop pass draws them live.
            entry.member = false;
        }
    }
    std::vector<Member> kept;
    for (const Member& member : members_) {
        if (base[static_cast<size_t>(member.order)]) kept.push_back(member);
    }
    members_.swap(kept);
}

bool CBackdrop::PaintsControl(const CControlUI* control) const {
    if (pass_ == Pass::All) return true;
    const Entry* entry = Find(control);
    // A control placed after the plan was made is drawn only live.
    if (entry == nullptr) return pass_ == Pass::OverBackdrop;
    // Walkable containers are painted in every pass so that their children are reached; their own
    // layer is decided by PaintsOwnLayer.
    if (entry->walkable) return true;
    // The BackdropOnly pass paints only members, and the other pass paints only non-members.
    return (pass_ == Pass::BackdropOnly) == entry->member;
}

bool CBackdrop::PaintsOwnLayer(const CControlUI* control) const {
    if (pass_ == Pass::All) return true;
    const Entry* entry = Find(control);
    const bool member = entry != nullptr && entry->member;
    return (pass_ == Pass::BackdropOnly) == member;
}

void CBackdrop::Compose(CControlUI* root, const RECT& client) {
    PassScope scope(*this, Pass::BackdropOnly);
    // Saving and restoring the DC keeps clip and object changes made by the paint out of later
    // composes.
    const int saved = ::SaveDC(canvas_.dc());
    root->DoPaint(canvas_.dc(), client, nullptr);
    ::RestoreDC(canvas_.dc(), saved);
}

bool CBackdrop::Ready(HDC reference, CControlUI* root, const RECT& client) {
    const SIZE size{client.right - client.left, client.bottom - client.top};
    // Fast path: a valid backdrop of the same size is reused without planning again.
    if (valid_ && canvas_.hasSize(size)) return true;
    // On this failure valid_ keeps its value and nothing is cleared.
    if (root == nullptr || size.cx <= 0 || size.cy <= 0) return false;
    entries_.clear();
    members_.clear();
    live_.clear();
    planBase_.clear();
    client_ = client;
    baseRun_ = true;
    building_ = true;
    // building_ makes change notifications raised during the walk and the compose ignored.
    root->PlanBackdrop(*this, client);
    const bool withBase = !planBase_.empty();
    if (withBase) KeepOnlyTheBase();
    // A page switch or a change above the base leaves the base as it is.
    const bool keep = withBase && baseValid_ && canvas_.hasSize(size) && SameLayers(baseLayers_, planBase_);
    if (!keep) {
        ForgetBase();
        if (!canvas_.hasSize(size)) {
            canvas_.reset();
            // When the canvas cannot be made, it is left empty and false is returned, so the frame
            // is painted whole.
            if (!canvas_.create(reference, size.cx, size.cy) || canvas_.bits() == nullptr) {
                canvas_.reset();
                building_ = false;
                return false;
            }
        } else {
            ::GdiFlush();
            std::memset(canvas_.bits(), 0, static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy) * 4);
        }
        // True only during this compose, so painters can tell which images are needed again only
        // when the base is rebuilt.
        composingBase_ = withBase;
        ++composed_;
        Compose(root, client);
        composingBase_ = false;
        ::GdiFlush();
        // Without a base, baseValid_ stays cleared by ForgetBase, so every rebuild composes all
        // members again.
        if (withBase) {
            baseLayers_ = planBase_;
            baseValid_ = true;
        }
    }
    building_ = false;
    valid_ = true;
    return true;
}

void CBackdrop::CopyTo(BYTE* bits, const RECT& rc) const {
    if (bits == nullptr || canvas_.bits() == nullptr) return;
    // bits must share the canvas's width and stride, since both buffers use the same offset.
    // Example: width 800, rc.left 10, y 5 gives 5*3200 + 40 = 16040.
    const size_t stride = static_cast<size_t>(canvas_.width()) * 4;
    const size_t bytes = static_cast<size_t>(rc.right - rc.left) * 4;
    for (LONG y = rc.top; y < rc.bottom; ++y) {
        const size_t offset = static_cast<size_t>(y) * stride + static_cast<size_t>(rc.left) * 4;
        std::memcpy(bits + offset, canvas_.bits() + offset, bytes);
    }
}

void CBackdrop::ControlChanged(const CControlUI* control) {
    if (building_) return;
    const Entry* entry = Find(control);
    // The base is forgotten even when the backdrop is already invalid, so the next Ready cannot
    // keep the stale base.
    if (entry != nullptr && entry->base) ForgetBase();
    if (!valid_) return;
    // Only a member's change alters the buffer; a live control is repainted anyway.
    if (entry != nullptr && entry->member) valid_ = false;
}

void CBackdrop::ControlMoved(const CControlUI* control, const RECT& after) {
    if (building_) return;
    const Entry* entry = Find(control);
    if (entry != nullptr && entry->base) ForgetBase();
    if (!valid_) return;
    // An unknown control may be new since the plan, and a moved member changes the buffer, so
    // either invalidates.
    if (entry == nullptr || entry->member) {
        valid_ = false;
        return;
    }
    // A live control may move freely over what lies below it; over a backdrop layer
    // painted after it, that layer would end up beneath it.
    for (const Member& member : members_) {
        // Only members painted after this control matter.
        if (member.order > entry->order && Meets(member.drawn, after)) {
            valid_ = false;
            return;
        }
    }
}

void CBackdrop::ControlGone(const CControlUI* control) {
    // If the address was a base layer, the base is dropped, because a new control reusing that
    // address would otherwise pass SameLayers.
    valid_ = false;
    for (const BaseLayer& layer : baseLayers_) {
        if (layer.control == control) {
            ForgetBase();
            return;
        }
    }
}

void CBackdrop::Release() {
    valid_ = false;
    ForgetBase();
    canvas_.reset();
    entries_.clear();
    members_.clear();
    live_.clear();
}

bool CBackdrop::InBase(const CControlUI* control) const {
    for (const BaseLayer& layer : baseLayers_) {
        if (layer.control == control) return true;
    }
    return false;
}

std::vector<const CControlUI*> CBackdrop::BaseControls() const {
    std::vector<const CControlUI*> controls;
    for (const BaseLayer& layer : baseLayers_) controls.push_back(layer.control);
    return controls;
}

size_t CBackdrop::HeldBytes() const {
    // Width times height times 4 bytes while a canvas exists, e.g. 800x600 gives 1920000 bytes.
    return canvas_.ok() ? static_cast<size_t>(canvas_.width()) * static_cast<size_t>(canvas_.height()) * 4 : 0;
}

}  // namespace ui
