#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// Buttons whose lit look eases toward their toggle state instead of jumping. Both publish
// the current amount (0..1) in the component property "litAmt", which the hardware
// look-and-feel and the panel's glows read. The first state change after construction
// jumps to the target; later ones ease, on a 16 ms timer that runs only during a swing.
// Message thread.
namespace ui
{
// The easing both share, over any button class; `easeFactor` is the fraction of the gap
// closed per tick.
template <typename ButtonBase>
class EasedLitButton : public ButtonBase,
                       public juce::Timer
{
public:
    EasedLitButton (const juce::String& name, float easeFactor);
    ~EasedLitButton() override;

    // The amount last published as "litAmt".
    float getLitValue() const noexcept { return lit; }

    void buttonStateChanged() override;
    void timerCallback() override;

protected:
    // After every change of the lit amount: the first jump and every tick.
    virtual void litChanged() {}

private:
    const float ease;
    float lit = 0.0f;
    bool firstChangeSeen = false;
};

// A text button that eases its glow over about 160 ms (10 ticks for a full swing).
class AnimatedButton : public EasedLitButton<juce::TextButton>
{
public:
    explicit AnimatedButton (const juce::String& name);
    ~AnimatedButton() override;

    // Called after every change of the lit amount (the first jump and every tick), so the
    // owner can repaint glows drawn outside the button.
    std::function<void()> onAnimate;

private:
    void litChanged() override;
};

// A slide switch with the same easing, a little slower (11 ticks) and without a callback.
class AnimatedToggle : public EasedLitButton<juce::ToggleButton>
{
public:
    explicit AnimatedToggle (const juce::String& name);
    ~AnimatedToggle() override;
};

extern template class EasedLitButton<juce::TextButton>;
extern template class EasedLitButton<juce::ToggleButton>;
} // namespace ui
