// The backdrop of a layered window: the layers that stay as they are from one frame to
// the next (the root's picture, page backgrounds, plain decorations), composed once
// into a buffer of the client's size. A frame then starts from a copy of that buffer and
// draws only the live controls (texts, buttons, bars) over it, so a repaint of the whole
// window costs a copy and the few live layers rather than every blend again.
//
// Which layers may join: the own layer (background, image, border) of a plain container
// or of a plain "Control", and only where no live layer painted before it overlaps it, so
// that at every pixel the backdrop's layers still come first. The tree is walked in paint
// order to find them (CControlUI::PlanBackdrop). The backdrop is composed again after a
// change of layout that could break that order, a change of visibility or of one of its
// own layers, of scale or of size. UI thread only.
//
// The leading layers that cover (most of) the whole client, outside the pages of a tab
// layout (the window's picture, a full-size background), are the base. When there is one,
// the buffer holds the base alone and every layer above it is drawn with the live
// controls: a second buffer of the client's size for the base beside the composed layers
// would cost a client's worth of memory for as long as the window lives, while the layers
// above the base (a title bar's shade, a page's background) cost little to draw again
// within a frame's changed part. A page switch then starts from the buffer as it is, so
// the pictures of the base are needed only when the base itself is made again (a change
// of one of its layers, of scale or of size), and the window manager lets them go after
// the frame (ReleaseOneOffImages). Without a base the buffer holds every layer that may
// join, composed again after each change.
#pragma once

#include <windows.h>

#include <unordered_map>
#include <vector>

#include "ui/Gdi.h"

namespace ui {

class CControlUI;

class CBackdrop {
public:
    enum class Pass { All, BackdropOnly, OverBackdrop };

    // ---- the plan (CControlUI::PlanBackdrop, in paint order) ----
    // One control met by the walk, whose own layer draws within drawn: staticLayer when
    // the layer never changes on its own, hasLayer when it draws anything at all,
    // walkable for a container whose children the walk visits. True when the layer
    // joins the backdrop.
    bool Place(const CControlUI* control, const RECT& drawn, bool staticLayer, bool hasLayer, bool walkable);
    // Something drawn that the walk does not look into (a scroll bar, a cover).
    void PlaceLive(const RECT& drawn) { live_.push_back(drawn); }

    // ---- painting ----
    Pass GetPass() const { return pass_; }
    // During a pass: whether the control is painted at all (a container may still leave
    // its own layer out, PaintsOwnLayer).
    bool PaintsControl(const CControlUI* control) const;
    bool PaintsOwnLayer(const CControlUI* control) const;
    // Whether the layers being composed now go into the base: what they draw with is
    // needed again only when the base is made again.
    bool ComposingBase() const { return composingBase_; }
    // The backdrop for this client, composed anew when it is not valid; false when none
    // can be made (the frame is then painted as a whole).
    bool Ready(HDC reference, CControlUI* root, const RECT& client);
    // Copies the backdrop's pixels in rc to bits (a top-down 32-bit buffer of its size).
    void CopyTo(BYTE* bits, const RECT& rc) const;
    // Paints a pass; the previous pass is restored when the scope ends.
    class PassScope {
    public:
        PassScope(CBackdrop& backdrop, Pass pass) : backdrop_(backdrop), saved_(backdrop.pass_) { backdrop.pass_ = pass; }
        ~PassScope() { backdrop_.pass_ = saved_; }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        CBackdrop& backdrop_;
        Pass saved_;
    };

    // ---- changes ----
    void Forget() { valid_ = false; }
    // The control asks to be repainted: its own layer may have changed.
    void ControlChanged(const CControlUI* control);
    // The control moved or was resized.
    void ControlMoved(const CControlUI* control, const RECT& after);
    // The control is going away: its address may come back as another control's.
    void ControlGone(const CControlUI* control);
    bool IsValid() const { return valid_; }
    // How often a buffer was composed so far (a frame's log says whether it composed one).
    unsigned Composed() const { return composed_; }
    void Release();
    // The bytes of the buffers held between frames.
    size_t HeldBytes() const;
    // Whether the control's own layer lies in the kept base, and the base's layers in
    // paint order (empty without a kept base).
    bool InBase(const CControlUI* control) const;
    std::vector<const CControlUI*> BaseControls() const;

private:
    struct Entry {
        int order = 0;
        bool member = false;   // drawn into the buffer
        bool walkable = false;
        bool base = false;
    };
    struct BaseLayer {
        const CControlUI* control;
        RECT drawn;
    };
    struct Member {
        int order;
        RECT drawn;
    };
    const Entry* Find(const CControlUI* control) const;
    // A full-window picture, give or take a shadow's margin.
    bool CoversMostOfClient(const RECT& drawn) const;
    static bool SameLayers(const std::vector<BaseLayer>& a, const std::vector<BaseLayer>& b);
    // With a base, only its layers stay in the buffer; the others are drawn live.
    void KeepOnlyTheBase();
    void Compose(CControlUI* root, const RECT& client);
    void ForgetBase() {
        baseValid_ = false;
        baseLayers_.clear();
    }

    Pass pass_ = Pass::All;
    bool valid_ = false;
    unsigned composed_ = 0;
    bool building_ = false;
    bool composingBase_ = false;
    MemoryCanvas canvas_;
    bool baseValid_ = false;        // canvas_ holds baseLayers_ and nothing else
    bool baseRun_ = false;          // while planning: every member so far covers the client
    RECT client_{};
    std::vector<BaseLayer> baseLayers_;  // what canvas_ holds as the base, in paint order
    std::vector<BaseLayer> planBase_;    // the base the current plan asks for
    std::unordered_map<const CControlUI*, Entry> entries_;
    std::vector<Member> members_;
    std::vector<RECT> live_;
};

}  // namespace ui
