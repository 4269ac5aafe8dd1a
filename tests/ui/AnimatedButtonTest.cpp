/*
 * Checks the lit amount of the animated button and toggle, which they publish as the "litAmt"
 * component property. The first state change jumps there with no animation. Later changes ease
 * toward the target on each timer tick and call onAnimate once per tick. The tests call
 * timerCallback themselves instead of waiting on the timer.
 */
#include <gtest/gtest.h>

#include "ui/AnimatedButton.h"

namespace
{
double litAmt (const juce::Component& c)
{
    // The default is -1, so a property that was never set can be told apart from 0.
    return (double) c.getProperties().getWithDefault ("litAmt", -1.0);
}

// Drives the button's timer by hand until it stops; returns the lit amounts it published.
template <typename Animated>
std::vector<double> swing (Animated& b)
{
    std::vector<double> seen;

    // The 100-tick cap ends the loop even if the timer never stops.
    while (b.isTimerRunning() && seen.size() < 100)
    {
        b.timerCallback();
        seen.push_back (litAmt (b));
        // The published property and getLitValue must agree after every tick.
        EXPECT_EQ (litAmt (b), (double) b.getLitValue());
    }

    return seen;
}
} // namespace

TEST (AnimatedButton, FirstChangeJumpsWithoutAnimating)
{
    ui::AnimatedButton b ("Auto");
    int calls = 0;
    b.onAnimate = [&calls] { ++calls; };

    EXPECT_FALSE (b.getProperties().contains ("litAmt"));

    b.setToggleState (true, juce::dontSendNotification);

    EXPECT_EQ (litAmt (b), 1.0);
    // The jump still calls onAnimate once.
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (b.isTimerRunning());
}

TEST (AnimatedButton, AFullSwingTakesTenTicksWithOneCallbackEach)
{
    ui::AnimatedButton b ("Freeze");
    int calls = 0;
    b.onAnimate = [&calls] { ++calls; };

    // The first change settles at 0 with one call; a hover and its release on a settled button
    // change nothing more.
    b.setState (juce::Button::buttonOver);  // first change: settles at 0
    b.setState (juce::Button::buttonNormal);
    ASSERT_EQ (calls, 1);
    EXPECT_FALSE (b.isTimerRunning()) << "a mouse-over on a settled button starts nothing";

    b.setToggleState (true, juce::dontSendNotification);
    ASSERT_TRUE (b.isTimerRunning());

    const auto up = swing (b);
    ASSERT_EQ (up.size(), 10u);
    // Each tick closes 40 % of the gap: 0.4, then 0.4 + 0.6 × 0.4 = 0.64, and after k ticks 1 -
    // 0.6^k. The tenth tick lands on exactly 1. That is 1 + 10 = 11 calls.
    EXPECT_NEAR (up[0], 0.4, 1e-6);
    EXPECT_NEAR (up[1], 0.64, 1e-6);
    EXPECT_NEAR (up[8], 1.0 - std::pow (0.6, 9), 1e-5);
    EXPECT_EQ (up[9], 1.0);
    EXPECT_EQ (calls, 11);

    b.setToggleState (false, juce::dontSendNotification);
    const auto down = swing (b);
    EXPECT_EQ (down.size(), 10u);
    EXPECT_EQ (down.back(), 0.0);
    EXPECT_EQ (calls, 21);
}

TEST (AnimatedButton, FlippedBackMidSwingTurnsOnTheNextTick)
{
    ui::AnimatedButton b ("Click");
    b.setToggleState (false, juce::dontSendNotification);
    b.buttonStateChanged();  // first change, settled at 0

    b.setToggleState (true, juce::dontSendNotification);
    b.timerCallback();
    b.timerCallback();
    ASSERT_NEAR (litAmt (b), 0.64, 1e-6);

    b.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (b.isTimerRunning());
    b.timerCallback();
    // Heading back to 0 from 0.64, the next tick keeps 60 % of the amount: 0.384.
    EXPECT_NEAR (litAmt (b), 0.64 * 0.6, 1e-6);
    EXPECT_EQ (swing (b).back(), 0.0);
}

TEST (AnimatedToggle, SwingsInElevenTicksAndStartsLitWhenOn)
{
    ui::AnimatedToggle t ("Smooth");
    t.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (litAmt (t), 1.0);
    EXPECT_FALSE (t.isTimerRunning());

    t.setToggleState (false, juce::dontSendNotification);
    const auto down = swing (t);
    ASSERT_EQ (down.size(), 11u);
    // The toggle closes 35 % per tick, so 1 falls to 0.65 first and reaches 0 on the eleventh
    // tick.
    EXPECT_NEAR (down[0], 0.65, 1e-6);
    EXPECT_EQ (down.back(), 0.0);
}
