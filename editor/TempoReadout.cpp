// The tempo read-out's own mouse handling: relative drags and single-step wheel notches
// in place of the framework's bar slider, which jumps to the pointer on a click.
#include "ChordsEditor.h"

#include <cmath>

ChordsEditor::TempoReadout::TempoReadout() = default;
ChordsEditor::TempoReadout::~TempoReadout() = default;

void ChordsEditor::TempoReadout::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || e.mods.isPopupMenu())
        return;

    // Only movement from here on counts; the press itself changes nothing.
    dragStartValue = getValue();
    dragging = true;
    dragNotification = std::make_unique<ScopedDragNotification> (*this);
}

void ChordsEditor::TempoReadout::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || ! isEnabled())
        return;

    // Up counts like right. Whole steps only, rounded toward the start, so a hand that
    // wavers by a pixel or two leaves the tempo where it was.
    const auto moved = (e.position.x - e.mouseDownPosition.x) + (e.mouseDownPosition.y - e.position.y);
    const auto steps = std::trunc (moved / pixelsPerStep);
    setValueByUser (dragStartValue + (double) steps * getInterval());
}

void ChordsEditor::TempoReadout::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    dragNotification.reset();
}

void ChordsEditor::TempoReadout::mouseDoubleClick (const juce::MouseEvent&)
{
    // No reset: the second press of a double click is a click like the first.
}

void ChordsEditor::TempoReadout::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || ! isScrollWheelEnabled())
    {
        juce::Component::mouseWheelMove (e, wheel);  // the enclosing view may scroll
        return;
    }

    // Some systems deliver a notch twice with the same time stamp; count it once. The
    // wheel does nothing while a button is held (a drag owns the value then).
    if (e.eventTime == lastWheelTime || e.mods.isAnyMouseButtonDown())
        return;
    lastWheelTime = e.eventTime;

    auto amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (wheel.isReversed)
        amount = -amount;

    if (amount != 0.0f)
    {
        const ScopedDragNotification notch (*this);
        setValueByUser (getValue() + (amount > 0.0f ? getInterval() : -getInterval()));
    }
}

void ChordsEditor::TempoReadout::setValueByUser (double value)
{
    // The slider keeps it in range and on the interval; the action runs before this returns.
    setValue (value, juce::sendNotificationSync);
}
