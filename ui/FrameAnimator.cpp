/*
 * A timer calls the step function each tick and stops when it is empty or done; easeToward is one
 * easing tick.
 */
#include "FrameAnimator.h"

#include <cmath>

namespace ui
{
void FrameAnimator::timerCallback()
{
    if (step == nullptr || ! step())
        stopTimer();
}

bool easeToward (float& value, float target, float factor) noexcept
{
    constexpr float settleGap = 0.01f;
    value += (target - value) * factor;

    if (std::abs (target - value) < settleGap)
    {
        value = target;
        return false;
    }

    return true;
}
} // namespace ui
