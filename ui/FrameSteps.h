// Where a long frame's time goes, step by step: a debugging switch, off unless the
// environment sets VELMAROK_FRAME_STEPS to a number of ms. With it, every UI-thread message
// and every frame longer than that is logged (instead of those over a frame's 16 ms), and
// a frame's line names the controls whose own paint took longest, the pictures decoded
// and resampled and the texts laid out on the UI thread meanwhile. Off, each hook costs
// the test of a flag. UI thread only.
#pragma once

#include <windows.h>

#include <cstddef>

namespace ui {

class CControlUI;

class FrameSteps {
public:
    // The switch's threshold in ms, or 0 when it is off.
    static double Threshold();
    static bool On() { return Threshold() > 0; }

    enum Kind { Decode, Resample, Text, PaintCalls, HandOver, kKinds };
    // Times one step of a kind, from construction to destruction (nothing when off).
    class Step {
    public:
        explicit Step(Kind kind);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        Kind kind_;
        LARGE_INTEGER started_{};
    };
    // Times one control's paint; what its children took is theirs, not its own.
    class Paint {
    public:
        explicit Paint(const CControlUI* control);
        ~Paint();
        Paint(const Paint&) = delete;
        Paint& operator=(const Paint&) = delete;

    private:
        const CControlUI* control_;
        LARGE_INTEGER started_{};
        double outerChildren_ = 0;
    };

    // A frame begins: what the previous one gathered goes.
    static void Reset();
    // What the frame gathered, in a few words.
    static void Describe(wchar_t* out, size_t size);
};

}  // namespace ui
