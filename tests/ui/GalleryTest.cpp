/*
 * Defines the gallery registry and a set of file-scope images of the kit's colours, primitives,
 * metal, plates, keys, keybed, controls, sliders and knobs. Each gallery::Image constructor
 * appends to the list from entries() during static initialisation, and so do images in other test
 * sources such as the about box. The single test renders each entry with the hardware look in
 * force, writes it as a PNG into RUZEL_GALLERY_DIR and reads it back. No exact pixels are
 * compared; each image only has to reopen at its size, with ink and more than one colour.
 */
#include <gtest/gtest.h>

#include "Gallery.h"
#include "UiTestSupport.h"
#include "ui/BrushedMetal.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/HardwarePrimitives.h"
#include "ui/Keybed.h"
#include "ui/Knob.h"

#ifndef RUZEL_GALLERY_DIR
 #error "RUZEL_GALLERY_DIR must name the folder the gallery is written to"
#endif

namespace gallery
{
std::vector<Entry>& entries()
{
    // The list is a function-local static, so it is built on first use. Registrations from any
    // translation unit find it ready, whatever order files are initialised in.
    static std::vector<Entry> all;
    return all;
}

Image::Image (juce::String name, int width, int height, std::function<void (juce::Graphics&)> paint)
{
    // Entries keep registration order: definition order within a file, unspecified across files.
    entries().push_back ({ std::move (name), width, height, std::move (paint) });
}

void paintComponent (juce::Graphics& g, juce::Component& component)
{
    // The saved state is restored on return, so the origin change does not leak into the caller's
    // later drawing.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (component.getPosition());
    // The true argument ignores the component's alpha level.
    component.paintEntireComponent (g, true);
}
} // namespace gallery

namespace
{
void panelBackground (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.fillAll (ui::colors::background);
    // The panel-style metal is inset 4 px from the area, so a rim of the background colour shows
    // around it.
    ui::hw::brushedMetal (g, area.toFloat().reduced (4), 16, false);
}

void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setFont (ui::makeFont (11.0f));
    g.setColour (juce::Colour (0xcc000000));
    // A translucent black shadow is drawn one pixel down and right, then the text on top.
    g.drawText (text, area.translated (1, 1), juce::Justification::centred, true);
    g.setColour (ui::colors::secondary.brighter (0.4f));
    g.drawText (text, area, juce::Justification::centred, true);
}

// The 13 swatches are 76 px apart, starting at x 8 and 68 px wide. The last one ends at 8 + 12 ×
// 76 + 68 = 988 of the 1004 px width.
const gallery::Image palette ("palette", 13 * 76 + 16, 120, [] (juce::Graphics& g)
{
    g.fillAll (ui::colors::background);
    const std::pair<const char*, juce::Colour> colours[] {
        { "background", ui::colors::background }, { "panel", ui::colors::panel }, { "control", ui::colors::control },
        { "border", ui::colors::border }, { "text", ui::colors::text }, { "secondary", ui::colors::secondary },
        { "purple", ui::colors::purple }, { "cyan", ui::colors::cyan }, { "amber", ui::colors::amber },
        { "green", ui::colors::green }, { "red", ui::colors::red }, { "playing", ui::colors::playing },
        { "ice", ui::colors::ice },
    };

    // The count 13 must match the length of the colours array.
    for (int i = 0; i < 13; ++i)
    {
        const juce::Rectangle<int> swatch (8 + i * 76, 10, 68, 68);
        g.setColour (colours[i].second);
        g.fillRoundedRectangle (swatch.toFloat(), 6);
        g.setColour (ui::colors::border);
        g.drawRoundedRectangle (swatch.toFloat().reduced (0.5f), 6, 1);
        g.setFont (ui::makeFont (11.0f));
        g.setColour (ui::colors::text);
        g.drawText (colours[i].first, swatch.withY (84).withHeight (20), juce::Justification::centred, true);
    }
});

const gallery::Image primitives ("primitives", 640, 300, [] (juce::Graphics& g)
{
    panelBackground (g, { 0, 0, 640, 300 });

    ui::hw::insetWell (g, { 24, 24, 180, 60 }, 8);
    g.setFont (ui::makeFont (26.0f).boldened());
    ui::hw::glowText (g, "128", { 24, 24, 180, 60 }, juce::Justification::centred, juce::Colour (0xff4dcba1), 6);

    ui::hw::insetWell (g, { 220, 24, 180, 60 }, 30);
    g.setFont (ui::makeFont (16.0f));
    ui::hw::glowText (g, "SWITCHING", { 220, 24, 180, 60 }, juce::Justification::centred, ui::colors::cyan, 5);

    // LEDs unlit, half and fully lit in four colours.
    const juce::Colour leds[] { ui::hw::led, ui::colors::amber, ui::colors::red, ui::colors::cyan };
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < 3; ++l)
            ui::hw::ledDot (g, { 440.0f + (float) l * 56.0f, 36.0f + (float) c * 32.0f }, (float) l * 0.5f, leds[c], 12.0f);
    // Each 48 px caption starts 24 px left of its LED column: 416 + 24 = 440, the first column.
    for (int l = 0; l < 3; ++l)
        caption (g, juce::String ((double) l * 0.5, 1), { 416 + l * 56, 150, 48, 16 });

    // The last argument steps from -60 to 90 in steps of 30 across the six small screws.
    for (int i = 0; i < 6; ++i)
        ui::hw::screw (g, { 40.0f + (float) i * 30.0f, 120.0f }, 5.0f, -60.0f + (float) i * 30.0f);
    ui::hw::screw (g, { 240.0f, 120.0f }, 10.0f, 30.0f);

    juce::Path star;
    star.addStar ({ 330, 120 }, 5, 10, 24);
    // The glow is drawn before the fill, so the solid star sits on top of it.
    ui::hw::dropGlow (g, star, ui::colors::amber.withAlpha (0.8f), 10);
    g.setColour (ui::colors::amber);
    g.fillPath (star);

    // Key blooms around keys at three amounts.
    juce::Component parent;
    parent.setBounds (0, 0, 640, 300);
    const float amounts[] { 0.0f, 0.5f, 1.0f };
    for (int i = 0; i < 3; ++i)
    {
        // Each key is a child of parent while its bloom is painted. It is removed before it goes
        // out of scope at the end of the iteration.
        juce::Component key;
        parent.addAndMakeVisible (key);
        key.setBounds (40 + i * 200, 200, 120, 44);
        ui::hw::keyBloom (g, key, ui::colors::purple, amounts[i], 4);
        // button returns the caption colour used for the text drawn on the key.
        const auto face = ui::hw::button (g, key.getBounds().toFloat(), amounts[i], ui::colors::purple, false, false);
        g.setFont (ui::makeFont (13.0f));
        g.setColour (face);
        g.drawText ("BLOOM " + juce::String (amounts[i], 1), key.getBounds(), juce::Justification::centred, true);
        parent.removeChildComponent (&key);
    }
});

const gallery::Image metal ("metal", 760, 320, [] (juce::Graphics& g)
{
    g.fillAll (ui::colors::background);
    ui::hw::brushedMetal (g, { 10, 10, 740, 170 }, 16, false);
    ui::hw::brushedMetal (g, { 10, 200, 360, 110 }, 10, true);
    // The two plate-style panels differ only in the third argument, 10 against 0.
    ui::hw::brushedMetal (g, { 390, 200, 360, 110 }, 0, true);
});

const gallery::Image plates ("plates", 760, 300, [] (juce::Graphics& g)
{
    panelBackground (g, { 0, 0, 760, 300 });
    ui::hw::plate (g, { 24, 24, 340, 120 }, "CHORDS", juce::Colours::transparentBlack, 0);
    ui::hw::plate (g, { 396, 24, 340, 120 }, "LOOP", juce::Colours::transparentBlack, 0);
    ui::hw::plate (g, { 24, 160, 340, 116 }, "MONITOR", ui::colors::purple, 0);
    // The label is drawn as given, mixed case included.
    ui::hw::plate (g, { 396, 160, 340, 116 }, "History", ui::colors::amber, 0);
});

const gallery::Image keys ("keys", 700, 380, [] (juce::Graphics& g)
{
    panelBackground (g, { 0, 0, 700, 380 });
    const juce::Colour accents[] { ui::colors::playing, ui::colors::purple, ui::colors::amber, ui::colors::cyan };
    const float lits[] { 0.0f, 0.5f, 1.0f };

    for (int a = 0; a < 4; ++a)
        for (int l = 0; l < 3; ++l)
            for (int s = 0; s < 2; ++s)
            {
                const bool down = s == 1;
                // The lit amount and the pressed state together pick one of six columns, 110 px
                // apart: x = 24 + 110 × (2l + s). Each accent gets its own row, 80 px apart.
                const juce::Rectangle<float> area (24.0f + (float) (l * 2 + s) * 110.0f, 24.0f + (float) a * 80.0f, 96, 34);
                // Only the raised keys in the first accent's row are highlighted; they are
                // labelled HOVER.
                const auto text = ui::hw::button (g, area, lits[l], accents[a], a == 0 && s == 0, down);
                g.setFont (ui::makeFont (13.0f));
                g.setColour (text);
                g.drawText (down ? "PRESSED" : (a == 0 ? "HOVER" : "KEY"), area, juce::Justification::centred, true);
                // Each caption sits 36 px below the key's top, just under the 34 px key.
                caption (g, juce::String (lits[l], 1), area.toNearestInt().translated (0, 36).withHeight (14));
            }
});

const gallery::Image keybed ("keybed", 900, 260, [] (juce::Graphics& g)
{
    panelBackground (g, { 0, 0, 900, 260 });

    // A C major chord with F# and a half-lit Bb, then the same strip at rest.
    ui::hw::keybed (g, { 24, 24, 852, 110 }, 24, 96, [] (int n)
    {
        if (n == 60 || n == 64 || n == 67 || n == 66)
            return 1.0f;
        // Note 43 is only faintly lit, at 0.1.
        return n == 70 ? 0.5f : (n == 43 ? 0.1f : 0.0f);
    }, ui::colors::purple);

    ui::hw::keybed (g, { 24, 150, 852, 90 }, 48, 72, [] (int) { return 0.0f; }, ui::colors::purple);
});

const gallery::Image controls ("controls", 700, 340, [] (juce::Graphics& g)
{
    panelBackground (g, { 0, 0, 700, 340 });

    juce::Component parent;
    parent.setBounds (0, 0, 700, 340);
    std::vector<std::unique_ptr<juce::Component>> owned;
    // owned holds each new component and parent holds it as a visible child. owned is declared
    // after parent, so it is destroyed first and the children go before their parent.
    auto add = [&] (juce::Component* c, juce::Rectangle<int> bounds) -> juce::Component&
    {
        owned.emplace_back (c);
        parent.addAndMakeVisible (c);
        c->setBounds (bounds);
        return *c;
    };

    const char* labels[] { "Unlit", "Half lit", "Lit", "Disabled" };
    for (int i = 0; i < 4; ++i)
    {
        auto& b = dynamic_cast<juce::TextButton&> (add (new juce::TextButton (labels[i]), { 24 + i * 120, 24, 104, 30 }));
        // A plain TextButton gets the "litAmt" property that AnimatedButton publishes, so half lit
        // can be shown without animating.
        if (i == 1) b.getProperties().set ("litAmt", 0.5);
        if (i == 2) b.setToggleState (true, juce::dontSendNotification);
        if (i == 3) b.setEnabled (false);
    }

    auto& roll = dynamic_cast<juce::TextButton&> (add (new juce::TextButton ("Roll"), { 504, 18, 160, 44 }));
    roll.getProperties().set ("fontSize", 19.0);
    roll.getProperties().set ("litAmt", 0.8);
    roll.setColour (juce::TextButton::buttonOnColourId, ui::colors::purple);

    const char* toggles[] { "Simplify", "Sevenths", "Ninths" };
    for (int i = 0; i < 3; ++i)
    {
        auto& t = dynamic_cast<juce::ToggleButton&> (add (new juce::ToggleButton (toggles[i]), { 24 + i * 160, 80, 150, 30 }));
        // The toggles get lit amounts 0, 0.5 and 1 from left to right.
        t.getProperties().set ("litAmt", i * 0.5);
    }
    auto& disabledToggle = add (new juce::ToggleButton ("Disabled"), { 504, 80, 150, 30 });
    disabledToggle.setEnabled (false);

    auto& combo = dynamic_cast<juce::ComboBox&> (add (new juce::ComboBox(), { 24, 136, 220, 30 }));
    combo.addItem ("Warm Pad", 1);
    combo.addItem ("Piano", 2);
    combo.setSelectedId (2, juce::dontSendNotification);

    auto& label = dynamic_cast<juce::Label&> (add (new juce::Label ({}, "Voicing: open, smooth"), { 264, 136, 240, 30 }));
    label.setColour (juce::Label::textColourId, ui::colors::text);

    // Components are painted in the order they were added, each at its own position. parent itself
    // is never painted.
    for (auto& c : owned)
        gallery::paintComponent (g, *c);

    // A popup menu's section header.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin ({ 24, 190 });
    g.setColour (juce::Colour (0xff1b1b22));
    g.fillRect (0, 0, 300, 60);
    // The hardware look and feel draws the header straight into the context; no menu is opened.
    ui::hardwareLookAndFeel().drawPopupMenuSectionHeader (g, { 0, 0, 300, 26 }, "Synth sounds");
    g.setFont (ui::hardwareLookAndFeel().getPopupMenuFont());
    g.setColour (ui::colors::text);
    g.drawText ("Warm Pad", juce::Rectangle<int> (24, 28, 260, 26), juce::Justification::centredLeft, true);
});

const gallery::Image sliders ("sliders", 700, 240, [] (juce::Graphics& g)
{
    panelBackground (g, { 0, 0, 700, 240 });

    juce::Component parent;
    parent.setBounds (0, 0, 700, 240);
    std::vector<std::unique_ptr<juce::Slider>> owned;

    auto linear = [&] (double value, juce::Rectangle<int> bounds, juce::Colour colour)
    {
        auto& s = *owned.emplace_back (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
        parent.addAndMakeVisible (s);
        s.setRange (0, 1);
        s.setValue (value, juce::dontSendNotification);
        // The default {} colour has alpha 0, so the first slider keeps the look's own track
        // colour.
        if (colour.getAlpha() != 0)
            s.setColour (juce::Slider::trackColourId, colour);
        s.setBounds (bounds);
        return &s;
    };

    linear (0.0, { 24, 24, 200, 30 }, {});
    linear (0.5, { 24, 64, 200, 30 }, ui::colors::purple);
    linear (1.0, { 24, 104, 200, 30 }, ui::colors::amber);

    auto tempo = [&] (double value, bool enabled, juce::Rectangle<int> bounds)
    {
        auto& s = *owned.emplace_back (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
        parent.addAndMakeVisible (s);
        s.setComponentID ("bpm");
        s.setRange (40, 240, 1);
        s.setTextValueSuffix (" bpm");
        s.setValue (value, juce::dontSendNotification);
        s.setEnabled (enabled);
        s.setBounds (bounds);
    };

    tempo (40, true, { 260, 24, 120, 40 });
    tempo (240, true, { 400, 24, 120, 40 });
    tempo (96, false, { 540, 24, 120, 40 });
    // This is a larger tempo slider, 200 by 54, at 120.
    tempo (120, true, { 260, 84, 200, 54 });

    // Sliders are painted only after all of them have been created and added to parent.
    for (auto& s : owned)
        gallery::paintComponent (g, *s);

    caption (g, "0 / 0.5 / 1", { 24, 140, 200, 16 });
    caption (g, "min", { 260, 66, 120, 14 });
    caption (g, "max", { 400, 66, 120, 14 });
    caption (g, "disabled", { 540, 66, 120, 14 });
});

const gallery::Image knobs ("knobs", 720, 220, [] (juce::Graphics& g)
{
    panelBackground (g, { 0, 0, 720, 220 });

    struct K { double min, max, value; juce::Colour accent; const char* label; };
    const K all[] {
        { 0, 1, 0.0, ui::colors::amber, "0" },        { 0, 1, 0.5, ui::colors::amber, "0.5" },
        { 0, 1, 1.0, ui::colors::amber, "1" },        { -12, 12, -6, ui::colors::cyan, "-6 of 12" },
        { -12, 12, 0, ui::colors::cyan, "0 of 12" },  { -12, 12, 6, ui::colors::purple, "+6 of 12" },
    };

    juce::Component parent;
    parent.setBounds (0, 0, 720, 220);
    std::vector<std::unique_ptr<juce::Slider>> owned;

    for (int i = 0; i < 6; ++i)
    {
        auto& s = *owned.emplace_back (std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
        parent.addAndMakeVisible (s);
        s.setRange (all[i].min, all[i].max);
        s.setValue (all[i].value, juce::dontSendNotification);
        s.setColour (juce::Slider::rotarySliderFillColourId, all[i].accent);
        // Knobs are 116 px apart. The last one is 140 px tall instead of 100, so it is not square.
        s.setBounds (20 + i * 116, 30, 100, i == 5 ? 140 : 100);
        gallery::paintComponent (g, s);
        caption (g, all[i].label, { 20 + i * 116, 180, 100, 16 });
    }
});

// Returns true as soon as any pixel differs from the top-left one, and false for an image of a
// single colour.
bool notBlank (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                return true;

    return false;
}
} // namespace

TEST (Gallery, RendersEveryImage)
{
    uitest::ScopedHardwareLook look;
    const juce::File folder (RUZEL_GALLERY_DIR);
    // createDirectory also succeeds when the folder already exists.
    ASSERT_TRUE (folder.createDirectory());
    // An empty registry would let the loop below pass without checking anything.
    ASSERT_FALSE (gallery::entries().empty());

    for (const auto& entry : gallery::entries())
    {
        SCOPED_TRACE (entry.name.toStdString());

        const auto image = uitest::render (entry.width, entry.height, entry.paint);
        const auto file = folder.getChildFile (entry.name + ".png");
        // JUCE's FileOutputStream writes after any existing content, so an old PNG must be deleted
        // first or the new one would be appended to it.
        file.deleteFile();
        {
            // The inner scope closes the stream, so the PNG is complete on disk before it is read
            // back.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }

        // Reading the file back means the checks cover what was written, not the image in memory.
        const auto reread = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (reread.isValid());
        EXPECT_EQ (reread.getBounds(), image.getBounds());
        EXPECT_TRUE (uitest::hasInk (reread));
        EXPECT_TRUE (notBlank (reread));
    }
}
