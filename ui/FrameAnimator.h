#pragma once

#include <functional>

#include <juce_events/juce_events.h>

namespace ui
{
// A small frame clock: while running, calls `step` on every tick and stops itself as soon
// as `step` answers false (or is empty). Start it with startTimerHz (60); message thread.
class FrameAnimator : public juce::Timer
{
public:
    std::function<bool()> step;

    void timerCallback() override;
};

// The kit's easing, one tick of it: moves `value` the fraction `factor` of the way to
// `target`, and onto it once closer than 0.01. Returns whether it is still moving.
bool easeToward (float& value, float target, float factor) noexcept;
} // namespace ui
