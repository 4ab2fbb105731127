// The 32-bit notice's clock: the loading icon's frame, 1 to 12 and round again, one step
// every 60 ms, and the moment the notice has been up long enough (over two seconds once
// the model knows a version, eight at most).
#pragma once

class LoadingAnimation {
public:
    static constexpr int kTickMs = 60;
    static constexpr int kFrames = 12;

    // One step; true once, at the step on which the notice is to close.
    [[nodiscard]] bool step(bool versionKnown);
    // The frame the last step shows (0 before the first).
    int frame() const { return frame_; }

private:
    int frame_ = 0;
    int elapsedMs_ = 0;
    bool over_ = false;
};
