#include "ui/Backdrop.h"

#include <cstring>

#include "ui/Control.h"
#include "ui/TabLayout.h"

namespace ui {

namespace {

// A page of a tab layout comes and goes with a switch: its layers never join the base.
bool OnAPage(const CControlUI* control) {
    for (const CControlUI* parent = control->GetParent(); parent != nullptr; parent = parent->GetParent()) {
        if (dynamic_cast<const CTabLayoutUI*>(parent) != nullptr) return true;
    }
    return false;
}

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
            if (baseRun_ && CoversMostOfClient(drawn) && !OnAPage(control)) {
                entry.base = true;
                planBase_.push_back(BaseLayer{control, drawn});
            } else {
                baseRun_ = false;
            }
        } else {
            live_.push_back(drawn);
            baseRun_ = false;
        }
    }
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
    return area * 4 >= client * 3;
}

bool CBackdrop::SameLayers(const std::vector<BaseLayer>& a, const std::vector<BaseLayer>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].control != b[i].control || ::EqualRect(&a[i].drawn, &b[i].drawn) == FALSE) return false;
    }
    return true;
}

bool CBackdrop::StageAdmits(const Entry& entry) const {
    switch (stage_) {
    case Stage::Base: return entry.base;
    case Stage::AboveBase: return !entry.base;
    case Stage::Whole: break;
    }
    return true;
}

bool CBackdrop::PaintsControl(const CControlUI* control) const {
    if (pass_ == Pass::All) return true;
    const Entry* entry = Find(control);
    if (entry == nullptr) return pass_ == Pass::OverBackdrop;
    if (entry->walkable) return true;
    if (pass_ == Pass::BackdropOnly) return entry->member && StageAdmits(*entry);
    return !entry->member;
}

bool CBackdrop::PaintsOwnLayer(const CControlUI* control) const {
    if (pass_ == Pass::All) return true;
    const Entry* entry = Find(control);
    const bool member = entry != nullptr && entry->member;
    if (pass_ == Pass::BackdropOnly) return member && StageAdmits(*entry);
    return !member;
}

void CBackdrop::ComposeStage(CControlUI* root, const RECT& client, Stage stage) {
    stage_ = stage;
    PassScope scope(*this, Pass::BackdropOnly);
    const int saved = ::SaveDC(canvas_.dc());
    root->DoPaint(canvas_.dc(), client, nullptr);
    ::RestoreDC(canvas_.dc(), saved);
    stage_ = Stage::Whole;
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
    planBase_.clear();
    client_ = client;
    baseRun_ = true;
    building_ = true;
    root->PlanBackdrop(*this, client);
    const size_t bytes = static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy) * 4;
    if (planBase_.empty()) {
        ForgetBase();
        base_.reset();
        ComposeStage(root, client, Stage::Whole);
    } else {
        if (!baseValid_ || !base_.hasSize(size) || !SameLayers(baseLayers_, planBase_)) {
            ForgetBase();
            if (!base_.hasSize(size)) {
                base_.reset();
                if (!base_.create(reference, size.cx, size.cy)) base_.reset();
            }
            ComposeStage(root, client, Stage::Base);
            ::GdiFlush();
            if (base_.bits() != nullptr) {
                std::memcpy(base_.bits(), canvas_.bits(), bytes);
                baseLayers_ = planBase_;
                baseValid_ = true;
            }
        } else {
            ::GdiFlush();
            std::memcpy(canvas_.bits(), base_.bits(), bytes);
        }
        ComposeStage(root, client, Stage::AboveBase);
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
    if (building_) return;
    const Entry* entry = Find(control);
    if (entry != nullptr && entry->base) ForgetBase();
    if (!valid_) return;
    if (entry != nullptr && entry->member) valid_ = false;
}

void CBackdrop::ControlMoved(const CControlUI* control, const RECT& after) {
    if (building_) return;
    const Entry* entry = Find(control);
    if (entry != nullptr && entry->base) ForgetBase();
    if (!valid_) return;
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

void CBackdrop::ControlGone(const CControlUI* control) {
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
    base_.reset();
    canvas_.reset();
    entries_.clear();
    members_.clear();
    live_.clear();
}

}  // namespace ui
