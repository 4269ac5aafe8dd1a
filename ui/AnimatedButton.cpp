#include "AnimatedButton.h"

#include "HardwarePrimitives.h"

#include <cmath>

namespace ui
{
namespace
{
constexpr int tickMs = 16;
constexpr float buttonEase = 0.4f;
constexpr float toggleEase = 0.35f;
constexpr float settleGap = 0.01f;
constexpr float startGap = 0.001f;

float targetOf (const juce::Button& b)
{
    return b.getToggleState() ? 1.0f : 0.0f;
}

void publish (juce::Button& b, float lit)
{
    hw::setLitAmount (b, lit);
}

// One easing tick toward the button's current target (read afresh, so a toggle flipped
// back mid-swing is simply followed). Returns whether the swing is still going.
bool easeToward (juce::Button& b, float& lit, float factor)
{
    const auto target = targetOf (b);
    lit += (target - lit) * factor;

    const bool settled = std::abs (target - lit) < settleGap;

    if (settled)
        lit = target;

    publish (b, lit);
    b.repaint();
    return ! settled;
}

// The shared state-change rule. The first change places the glow at once (the framework
// repaints the button for the change itself); later ones start a swing when there is a
// gap and none is running. Returns true on the first change.
template <typename ButtonType>
bool applyStateChange (ButtonType& b, juce::Timer& timer, float& lit, bool& firstChangeSeen)
{
    const auto target = targetOf (b);

    if (! firstChangeSeen)
    {
        firstChangeSeen = true;
        lit = target;
        publish (b, lit);
        return true;
    }

    if (std::abs (target - lit) > startGap && ! timer.isTimerRunning())
        timer.startTimer (tickMs);

    return false;
}
} // namespace

AnimatedButton::AnimatedButton (const juce::String& name) : juce::TextButton (name) {}

AnimatedButton::~AnimatedButton()
{
    stopTimer();
    onAnimate = nullptr;
}

void AnimatedButton::buttonStateChanged()
{
    if (applyStateChange (*this, *this, lit, firstChangeSeen) && onAnimate != nullptr)
        onAnimate();
}

void AnimatedButton::timerCallback()
{
    if (! easeToward (*this, lit, buttonEase))
        stopTimer();

    if (onAnimate != nullptr)
        onAnimate();
}

AnimatedToggle::AnimatedToggle (const juce::String& name) : juce::ToggleButton (name) {}

AnimatedToggle::~AnimatedToggle()
{
    stopTimer();
}

void AnimatedToggle::buttonStateChanged()
{
    applyStateChange (*this, *this, lit, firstChangeSeen);
}

void AnimatedToggle::timerCallback()
{
    if (! easeToward (*this, lit, toggleEase))
        stopTimer();
}
} // namespace ui
