/*
 * Checks the transport button's painted caption, glyph colour, icon fill and click toggling by
 * recording what its paint asks the renderer to draw. It also paints a gallery picture of
 * transport buttons beside animated buttons and toggles in several states. ScopedHardwareLook must
 * be in place before painting, so the recorded glyph numbers come from the same font as the
 * expected ones.
 */
#include <gtest/gtest.h>

#include "Gallery.h"
#include "UiTestSupport.h"
#include "ui/AnimatedButton.h"
#include "ui/BrushedMetal.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/HardwarePrimitives.h"
#include "ui/TransportButton.h"

TEST (TransportButton, CaptionTextAndColourFollowTheTransport)
{
    uitest::ScopedHardwareLook look;
    ui::TransportButton b ("transport");
    b.setBounds (0, 0, 110, 34);
    EXPECT_EQ (b.getName(), "transport");
    // The toggle state stands for playing: off paints PLAY, on paints STOP.
    EXPECT_TRUE (b.getClickingTogglesState());

    // Highlighting leaves the stopped caption's colour unchanged; playing changes both caption and
    // colour.
    const struct { bool playing, highlighted; const char* caption; juce::uint32 colour; } cases[] = {
        { false, false, "PLAY", 0xff66d78f },
        { false, true,  "PLAY", 0xff66d78f },
        { true,  false, "STOP", 0xff07120d },
    };

    for (const auto& c : cases)
    {
        b.setToggleState (c.playing, juce::dontSendNotification);
        const uitest::Recording r (110, 34, [&] (juce::Graphics& g) { b.paintButton (g, c.highlighted, false); });

        EXPECT_EQ (uitest::glyphNumbers (r.log->glyphs), uitest::glyphNumbers (ui::makeFont (14.0f), c.caption));
        for (const auto& glyph : r.log->glyphs)
        {
            EXPECT_EQ (glyph.colour.getARGB(), c.colour) << c.caption;
            // Every caption glyph starts at least 26 px from the button's left edge.
            EXPECT_GE (glyph.origin.x, 26.0f);
        }

        // The stop square, or the arrow's bounds.
        EXPECT_EQ (r.log->fillsOfSize (c.playing ? 10.0f : 11.5f, c.playing ? 10.0f : 13.0f).size(), 1u) << c.caption;
    }

    b.setToggleState (false, juce::dontSendNotification);
    // triggerClick posts the click as a message, so the loop must run before the toggle state
    // changes.
    b.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (b.getToggleState()) << "a click toggles it";
}

namespace
{
const gallery::Image transportAndAnimated ("transport-and-animated-buttons", 720, 200, [] (juce::Graphics& g)
{
    g.fillAll (ui::colors::background);
    ui::hw::brushedMetal (g, { 4, 4, 712, 192 }, 16, false);

    juce::Component parent;
    parent.setBounds (0, 0, 720, 200);

    ui::TransportButton stopped ("transport"), hover ("transport"), playing ("transport");
    playing.setToggleState (true, juce::dontSendNotification);
    // Each transport is painted through its own origin, since paintButton draws in the button's
    // own coordinates.
    const std::pair<ui::TransportButton*, int> transports[] { { &stopped, 24 }, { &hover, 154 }, { &playing, 284 } };
    for (auto [b, x] : transports)
    {
        parent.addAndMakeVisible (b);
        b->setBounds (x, 24, 110, 34);
        juce::Graphics::ScopedSaveState s (g);
        g.setOrigin (b->getPosition());
        b->paintButton (g, b == &hover, false);
    }

    // Animated buttons and toggles at rest, lit, and mid-swing.
    ui::AnimatedButton freeze ("Freeze"), click ("Click"), autoRoll ("Auto");
    click.setToggleState (true, juce::dontSendNotification);
    // This button's state change is signalled before it is toggled. Two timer callbacks then
    // advance it, and stopping the timer keeps the picture on that frame; the toggle below does
    // the same with three ticks.
    autoRoll.buttonStateChanged();
    autoRoll.setToggleState (true, juce::dontSendNotification);
    for (int i = 0; i < 2; ++i)
        autoRoll.timerCallback();
    autoRoll.stopTimer();

    ui::AnimatedButton* buttons[] { &freeze, &click, &autoRoll };
    for (int i = 0; i < 3; ++i)
    {
        buttons[i]->setColour (juce::TextButton::buttonOnColourId, i == 2 ? ui::colors::purple : ui::colors::amber);
        parent.addAndMakeVisible (buttons[i]);
        buttons[i]->setBounds (24 + i * 120, 84, 104, 30);
        // Each bloom is drawn at the button's current lit amount, before the components themselves
        // are painted.
        ui::hw::keyBloom (g, *buttons[i], i == 2 ? ui::colors::purple : ui::colors::amber,
                          ui::hw::litAmount (*buttons[i]), 4);
    }

    ui::AnimatedToggle simplify ("Simplify"), sus ("Add sus"), smooth ("Smooth");
    sus.setToggleState (true, juce::dontSendNotification);
    smooth.buttonStateChanged();
    smooth.setToggleState (true, juce::dontSendNotification);
    for (int i = 0; i < 3; ++i)
        smooth.timerCallback();
    smooth.stopTimer();

    ui::AnimatedToggle* toggles[] { &simplify, &sus, &smooth };
    for (int i = 0; i < 3; ++i)
    {
        parent.addAndMakeVisible (toggles[i]);
        toggles[i]->setBounds (24 + i * 160, 140, 150, 30);
    }

    // Painted last, so the buttons and toggles sit over the blooms drawn above.
    for (auto* c : std::initializer_list<juce::Component*> { &freeze, &click, &autoRoll, &simplify, &sus, &smooth })
        gallery::paintComponent (g, *c);
});
} // namespace
