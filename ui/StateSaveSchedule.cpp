/*
 * Decides when the running state is written: isDue compares the state with the copy last loaded or
 * written, and recordWrite updates that copy, the time of the last attempt and the reasons already
 * told.
 */
#include "StateSaveSchedule.h"

#include <cstring>

namespace ui
{
namespace
{
// The framework's comparison hands two empty blocks' null pointers to memcmp.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // Equal sizes with a size of zero count as equal without calling memcmp.
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}
} // namespace

bool StateSaveSchedule::isUnsaved (const juce::MemoryBlock& state) const { return ! sameBytes (state, onDisk); }

StateSaveSchedule::StateSaveSchedule (juce::MemoryBlock stateOnDisk) : onDisk (std::move (stateOnDisk)) {}

bool StateSaveSchedule::isDue (const juce::MemoryBlock& state, double nowMs, bool mouseButtonDown) const
{
    // Example: an attempt at 1000 ms makes the next one due no earlier than 3000 ms, whether it
    // worked or not; the first is due at once.
    return ! mouseButtonDown && isUnsaved (state) && (! wroteOnce || nowMs - lastWriteMs >= minimumGapMs);
}

bool StateSaveSchedule::recordWrite (const juce::MemoryBlock& state, double nowMs, const juce::String& failure)
{
    // Set on a failure too, so a failing write is retried at most every minimumGapMs rather than
    // on every tick.
    lastWriteMs = nowMs;
    wroteOnce = true;

    if (failure.isEmpty())
    {
        onDisk = state;
        toldFailures.clear();
        return false;
    }

    // The same reason twice in a row returns false the second time; a success clears the list, so
    // it would be told again later.
    return toldFailures.addIfNotAlreadyThere (failure);
}
} // namespace ui
