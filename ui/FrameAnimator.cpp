#include "FrameAnimator.h"

namespace ui
{
void FrameAnimator::timerCallback()
{
    if (step == nullptr || ! step())
        stopTimer();
}
} // namespace ui
