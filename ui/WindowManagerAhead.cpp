// Pictures decoded ahead of the frame that needs them (DecodeAhead.h): what to ask the
// worker for, and taking what it made into the window's image tables.
#include <windows.h>

#include <utility>

#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/ImageScaling.h"
#include "ui/RenderHelper.h"
#include "ui/SharedResources.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

bool isZero(const RECT& rc) { return rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0; }

}  // namespace

bool CWindowManagerUI::DecodeAhead(const wchar_t* attribute, const RECT& rcItem, unsigned batch) {
    if (attribute == nullptr || attribute[0] == L'\0') return false;
    TDrawInfo info;
    if (!CRenderHelper::ParseDrawString(attribute, info) || !info.sResType.IsEmpty() || info.bHSL) return false;
    const wchar_t* name = info.sImageName.GetData();
    const bool asIs = DrawnAsIs(name, nullptr, m_dpi);
    const bool fromDisk = name[0] != L'\0' && name[1] == L':';
    CDecodeAhead::Request request;
    request.batch = batch;
    request.name = name;
    request.mask = info.dwMask;
    request.dpi = m_dpi;
    // Where a frame draws it (RenderHelper's DrawLoaded): the control's rectangle, or the
    // attribute's destination within it; skin geometry at the window's scale.
    RECT dest = rcItem;
    if (!isZero(info.rcDest)) {
        const RECT d = Scale(info.rcDest);
        dest = RECT{rcItem.left + d.left, rcItem.top + d.top, rcItem.left + d.right, rcItem.top + d.bottom};
        if (dest.right > rcItem.right) dest.right = rcItem.right;
        if (dest.bottom > rcItem.bottom) dest.bottom = rcItem.bottom;
    }
    request.drawnAt = SIZE{dest.right - dest.left, dest.bottom - dest.top};
    request.source = fromDisk ? info.rcSource : Scale(info.rcSource);
    request.plain = isZero(info.rcCorner) && !info.bTiledX && !info.bTiledY;

    const std::wstring key = asIs ? std::wstring(name) : std::wstring(ScaledImageKey(name, m_dpi).GetData());
    const TImageInfo* have = asIs ? GetImage(name) : static_cast<const TImageInfo*>(m_res.scaledImages.Find(key.c_str()));
    bool missing = have == nullptr;
    // Pending under the size it is drawn at; kept under the size it is resampled to.
    std::wstring resampledKey;
    if (request.plain && request.drawnAt.cx > 0 && request.drawnAt.cy > 0) {
        resampledKey = ResampledImageKey(name, m_dpi, request.drawnAt.cx, request.drawnAt.cy).GetData();
        // Only a whole picture at another size is resampled; which one it is shows once decoded.
        if (have == nullptr) {
            missing = true;
        } else if (have->nX != request.drawnAt.cx || have->nY != request.drawnAt.cy) {
            const SIZE to = ResampledSize(*have, request.drawnAt);
            if (m_res.scaledImages.Find(ResampledImageKey(name, m_dpi, to.cx, to.cy)) == nullptr) missing = true;
        }
    }
    if (!missing || m_ahead.pending.count(key) != 0) return false;
    if (!m_ahead.decoder.Queue(this, std::move(request))) return false;
    m_ahead.pending.insert(key);
    if (!resampledKey.empty()) m_ahead.pending.insert(resampledKey);
    return true;
}

void CWindowManagerUI::PrepareBkImage(CControlUI* control, const wchar_t* image, std::function<void()> ready) {
    const unsigned batch = m_ahead.nextBatch++;
    int waiting = 0;
    if (control != nullptr && m_hWndPaint != nullptr) {
        const RECT rcItem = control->GetPos();
        if (DecodeAhead(image, rcItem, batch)) ++waiting;
        // A new picture in the base composes the base again, from every layer in it.
        if (m_backdrop.InBase(control)) {
            for (const CControlUI* layer : m_backdrop.BaseControls()) {
                if (layer != control && DecodeAhead(layer->GetBkImage(), layer->GetPos(), batch)) ++waiting;
            }
        }
    }
    if (waiting == 0) {
        if (ready) ready();
        return;
    }
    AheadState::Batch& entry = m_ahead.batches[batch];
    entry.waiting = waiting;
    entry.ready = std::move(ready);
}

void CWindowManagerUI::PreparePage(CControlUI* page) {
    if (page == nullptr || m_hWndPaint == nullptr) return;
    const unsigned batch = m_ahead.nextBatch++;
    int waiting = 0;
    std::vector<CControlUI*> stack{page};
    while (!stack.empty()) {
        CControlUI* control = stack.back();
        stack.pop_back();
        if (DecodeAhead(control->GetBkImage(), control->GetPos(), batch)) ++waiting;
        if (auto* container = dynamic_cast<CContainerUI*>(control)) {
            for (int i = container->GetCount() - 1; i >= 0; --i) {
                // A page not shown yet hides every control on it: each one may show with it.
                if (CControlUI* child = container->GetItemAt(i)) stack.push_back(child);
            }
        }
    }
    if (waiting > 0) m_ahead.batches[batch].waiting = waiting;
}

void CWindowManagerUI::TakeDecoded(std::unique_ptr<CDecodeAhead::Result> result) {
    if (!result) return;
    const CDecodeAhead::Request& request = result->request;
    const wchar_t* name = request.name.c_str();
    const bool asIs = DrawnAsIs(name, nullptr, request.dpi);
    const std::wstring key = asIs ? request.name : std::wstring(ScaledImageKey(name, request.dpi).GetData());
    // Taken only while still wanted: at another scale, or once the UI thread decoded it
    // itself (and perhaps let it go again), the copy is dropped with the result.
    if (request.dpi == m_dpi && result->image != nullptr && m_ahead.pending.count(key) != 0) {
        CStringPtrMap& table = asIs ? (m_res.forceShared ? GetSharedResources().images : m_res.images) : m_res.scaledImages;
        if (table.Find(key.c_str()) == nullptr && table.Insert(key.c_str(), result->image)) result->image = nullptr;
    }
    m_ahead.pending.erase(key);
    const std::wstring drawnKey =
        ResampledImageKey(name, request.dpi, request.drawnAt.cx, request.drawnAt.cy).GetData();
    if (result->resampled != nullptr) {
        const CWideString resampledKey =
            ResampledImageKey(name, request.dpi, result->resampled->nX, result->resampled->nY);
        if (request.dpi == m_dpi && m_ahead.pending.count(drawnKey) != 0 &&
            m_res.scaledImages.Find(resampledKey) == nullptr &&
            m_res.scaledImages.Insert(resampledKey, result->resampled)) {
            result->resampled = nullptr;
        }
    }
    if (request.plain && request.drawnAt.cx > 0 && request.drawnAt.cy > 0) m_ahead.pending.erase(drawnKey);
    FinishBatch(request.batch);
}

void CWindowManagerUI::FinishBatch(unsigned batch) {
    auto found = m_ahead.batches.find(batch);
    if (found == m_ahead.batches.end()) return;
    if (--found->second.waiting > 0) return;
    std::function<void()> ready = std::move(found->second.ready);
    m_ahead.batches.erase(found);
    if (ready) ready();
}

}  // namespace ui
