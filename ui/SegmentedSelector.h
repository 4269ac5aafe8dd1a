#pragma once

#include <functional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "FrameAnimator.h"

namespace ui
{
// A row of labelled segments in one recessed well. Single mode: exactly one segment is
// selected (an index). Multi-select mode: any set (a bit mask, bit i for segment i). A click
// changes the selection and reports it through onChange; the setters change it silently.
// The highlights ease toward the selection at 60 steps a second; the first setSelected or
// setMask places them at once. Needs at least one item. Message thread.
class SegmentedSelector : public juce::Component,
                          public juce::TooltipClient
{
public:
    SegmentedSelector (const juce::StringArray& items, juce::Colour accent);
    ~SegmentedSelector() override;

    // After a click changed the selection: the new index, or the new mask in multi-select.
    std::function<void (int)> onChange;

    // Optional text per segment; with fewer than items, the last serves the rest.
    juce::StringArray tooltips;

    // Segments stacked top to bottom instead of left to right.
    bool vertical = false;

    // Sets the single-mode selection (clamped to the segments); never calls onChange.
    void setSelected (int index);

    // Sets the multi-select mask; never calls onChange. The caller passes a valid mask.
    void setMask (int newMask);

    // Switches between single and multi-select; allowEmpty lets a click clear the last
    // selected segment. The highlights then move to the mode's selection.
    void setMultiSelect (bool on, bool allowEmpty);

    int getSelected() const noexcept { return selected; }
    int getMask() const noexcept { return mask; }
    bool isMultiSelect() const noexcept { return multiSelect; }

    // The lit amount (0..1) of each segment, one per item.
    const std::vector<float>& getAmounts() const noexcept { return amounts; }

    // Drives the easing.
    FrameAnimator& getAnimator() noexcept { return animator; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    // The tooltip for a position in the selector (getTooltip asks at the mouse).
    juce::String tooltipAt (juce::Point<int> position) const;

private:
    bool isSegmentSelected (int i) const noexcept;
    int segmentAt (juce::Point<int> position, int count) const;
    void startAnimation();
    void changeSelection (int& field, int value);
    bool easeStep();

    const juce::StringArray items;
    const juce::Colour accent;
    int selected = 0;
    int mask = 1;
    bool multiSelect = false;
    bool allowEmpty = false;
    bool initialised = false;
    std::vector<float> amounts;
    FrameAnimator animator;
};
} // namespace ui
