/*
 * Shows labelled segments in an inset well and keeps one lit amount per segment. Clicks and the
 * setters change selected or mask, then startAnimation runs the FrameAnimator at 60 Hz. Its step
 * calls easeStep, which moves each amount toward 1 for selected segments and 0 for the rest, then
 * repaints. paint draws each segment's glow and face from those amounts. Which field counts
 * depends on multiSelect, read through isSegmentSelected.
 */
#include "SegmentedSelector.h"

#include "BrushedMetal.h"
#include "Fonts.h"
#include "HardwarePrimitives.h"

namespace ui
{
namespace
{
constexpr float ease = 0.4f;
} // namespace

SegmentedSelector::SegmentedSelector (const juce::StringArray& itemsToShow, juce::Colour accentColour)
    : items (itemsToShow), accent (accentColour), amounts ((size_t) juce::jmax (1, itemsToShow.size()), 0.0f)
{
    jassert (! items.isEmpty());
    amounts[0] = 1.0f;
    animator.step = [this] { return easeStep(); };
}

SegmentedSelector::~SegmentedSelector()
{
    // Stopped first, since the step lambda captures this and must not run while the component is
    // being destroyed.
    animator.stopTimer();
}

bool SegmentedSelector::isSegmentSelected (int i) const noexcept
{
    // Bits wrap at 32: segment 33 tests bit 1, the same bit as segment 1.
    return multiSelect ? (mask & (1 << (i % 32))) != 0 : i == selected;
}

int SegmentedSelector::segmentAt (juce::Point<int> position, int count) const
{
    const auto size = (float) (vertical ? getHeight() : getWidth());
    const auto cell = size / (float) items.size();
    const auto along = (float) (vertical ? position.y : position.x);
    // Example: width 300 with 3 items gives cells of 100, so x 250 is index 2; with only 2
    // tooltips, count clamps it to 1, the last tooltip. A zero size gives index 0.
    const auto index = cell > 0.0f ? (int) (along / cell) : 0;
    return juce::jlimit (0, juce::jmax (count - 1, 0), index);
}

void SegmentedSelector::startAnimation()
{
    // A running animation just follows the new targets.
    if (! animator.isTimerRunning())
        animator.startTimerHz (60);
}

bool SegmentedSelector::easeStep()
{
    bool moving = false;

    for (size_t i = 0; i < amounts.size(); ++i)
    {
        const auto target = isSegmentSelected ((int) i) ? 1.0f : 0.0f;
        if (easeToward (amounts[i], target, ease))
            moving = true;
    }

    repaint();
    // True while any amount still moves; the animator reads it through the step lambda.
    return moving;
}

// The first selection places the highlights at once; later changes ease toward them.
void SegmentedSelector::changeSelection (int& field, int value)
{
    // One flag serves both setters, so after a first setSelected, a first setMask already eases.
    if (initialised)
    {
        if (value != field)
        {
            field = value;
            startAnimation();
        }
        return;
    }

    field = value;
    initialised = true;

    for (size_t i = 0; i < amounts.size(); ++i)
        amounts[i] = isSegmentSelected ((int) i) ? 1.0f : 0.0f;

    repaint();
}

void SegmentedSelector::setSelected (int index)
{
    changeSelection (selected, juce::jlimit (0, items.size() - 1, index));
}

void SegmentedSelector::setMask (int newMask)
{
    changeSelection (mask, newMask);
}

void SegmentedSelector::setMultiSelect (bool on, bool emptyAllowed)
{
    multiSelect = on;
    allowEmpty = emptyAllowed;
    // Started even when nothing changed; easeStep then reports no movement once the amounts sit on
    // their targets.
    startAnimation();
}

void SegmentedSelector::mouseDown (const juce::MouseEvent& e)
{
    // isEnabled is false when this or any parent is disabled.
    if (! isEnabled())
        return;

    const auto i = segmentAt (e.getPosition(), items.size());

    if (multiSelect)
    {
        const auto bit = 1 << (i % 32);

        // A mask equal to the bit means this segment is the only one set; with mask 0b100, a click
        // on segment 2 is ignored.
        if (! allowEmpty && mask == bit)
            return;

        mask ^= bit;
        startAnimation();

        if (onChange != nullptr)
            onChange (mask);
        return;
    }

    // A click on the selected segment changes nothing and calls no onChange.
    if (i == selected)
        return;

    selected = i;
    startAnimation();

    if (onChange != nullptr)
        onChange (i);
}

void SegmentedSelector::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto n = items.size();

    hw::insetWell (g, { 0.0f, 0.0f, w, h }, 6.0f);

    // Cells divide only the axis the segments run along; each face is its cell inset by 3 px per
    // side, never below zero.
    const auto cellW = vertical ? w : w / (float) n;
    const auto cellH = vertical ? h / (float) n : h;
    const bool accentGlows = accent.getPerceivedBrightness() > 0.4f;

    for (int i = 0; i < n; ++i)
    {
        const auto lit = amounts[(size_t) i];
        const juce::Rectangle<float> face (vertical ? 3.0f : cellW * (float) i + 3.0f,
                                           vertical ? cellH * (float) i + 3.0f : 3.0f,
                                           juce::jmax (cellW - 6.0f, 0.0f),
                                           juce::jmax (cellH - 6.0f, 0.0f));

        // Dark accents would only muddy the well, so they get no glow.
        if (lit > 0.004f && accentGlows)
        {
            const auto shape = hw::roundedRect (face, 4.0f);
            // Both glows scale with the lit amount, so a segment fading out dims its glow along
            // with its face.
            hw::dropGlow (g, shape, accent.withAlpha (lit * 0.45f), 11);
            hw::dropGlow (g, shape, accent.withAlpha (lit * 0.5f), 5);
        }

        // hw::button draws the face at the lit amount and returns the colour for its label.
        const auto labelColour = hw::button (g, face, lit, accent, false, false);
        g.setColour (labelColour);
        g.setFont (makeFont (12.0f));
        g.drawText (items[i].toUpperCase(), face, juce::Justification::centred, true);
    }
}

juce::String SegmentedSelector::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String SegmentedSelector::tooltipAt (juce::Point<int> position) const
{
    if (tooltips.isEmpty())
        return {};

    // Clamped to tooltips.size(), so positions past the last tooltip reuse it.
    return tooltips[segmentAt (position, tooltips.size())];
}
} // namespace ui
