#include "AnimatedButton.h"

#include "FrameAnimator.h"
#include "HardwarePrimitives.h"

#include <cmath>

namespace ui
{
namespace
{
constexpr int tickMs = 16;
constexpr float buttonEase = 0.4f;
constexpr float toggleEase = 0.35f;
constexpr float startGap = 0.001f;

float targetOf (const juce::Button& b)
{
    return b.getToggleState() ? 1.0f : 0.0f;
}
} // namespace

template <typename ButtonBase>
EasedLitButton<ButtonBase>::EasedLitButton (const juce::String& name, float easeFactor)
    : ButtonBase (name), ease (easeFactor)
{
}

template <typename ButtonBase>
EasedLitButton<ButtonBase>::~EasedLitButton()
{
    juce::Timer::stopTimer();
}

// The first change places the glow at once (the framework repaints the button for the
// change itself); later ones start a swing when there is a gap and none is running.
template <typename ButtonBase>
void EasedLitButton<ButtonBase>::buttonStateChanged()
{
    const auto target = targetOf (*this);

    if (! firstChangeSeen)
    {
        firstChangeSeen = true;
        lit = target;
        hw::setLitAmount (*this, lit);
        litChanged();
        return;
    }

    if (std::abs (target - lit) > startGap && ! juce::Timer::isTimerRunning())
        juce::Timer::startTimer (tickMs);
}

// One tick toward the current target (read afresh, so a toggle flipped back mid-swing is
// simply followed).
template <typename ButtonBase>
void EasedLitButton<ButtonBase>::timerCallback()
{
    const bool moving = easeToward (lit, targetOf (*this), ease);
    hw::setLitAmount (*this, lit);
    this->repaint();

    if (! moving)
        juce::Timer::stopTimer();

    litChanged();
}

template class EasedLitButton<juce::TextButton>;
template class EasedLitButton<juce::ToggleButton>;

AnimatedButton::AnimatedButton (const juce::String& name) : EasedLitButton (name, buttonEase) {}

// The base's destructor stops the timer; both run on the message thread, where no tick
// can come between them.
AnimatedButton::~AnimatedButton() = default;

void AnimatedButton::litChanged()
{
    if (onAnimate != nullptr)
        onAnimate();
}

AnimatedToggle::AnimatedToggle (const juce::String& name) : EasedLitButton (name, toggleEase) {}

AnimatedToggle::~AnimatedToggle() = default;
} // namespace ui
