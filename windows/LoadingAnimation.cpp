#include "windows/LoadingAnimation.h"

bool LoadingAnimation::step(bool versionKnown) {
    if (++frame_ > kFrames) frame_ = 1;
    elapsedMs_ += kTickMs;
    // Once: the timer may tick again before the close arrives.
    if (over_ || !((elapsedMs_ > 2000 && versionKnown) || elapsedMs_ >= 8001)) return false;
    over_ = true;
    return true;
}
