#include "StateSaveSchedule.h"

namespace ui
{
StateSaveSchedule::StateSaveSchedule (juce::MemoryBlock stateOnDisk) : onDisk (std::move (stateOnDisk)) {}

bool StateSaveSchedule::isDue (const juce::MemoryBlock& state, double nowMs, bool mouseButtonDown) const
{
    return ! mouseButtonDown && state != onDisk && (! wroteOnce || nowMs - lastWriteMs >= minimumGapMs);
}

bool StateSaveSchedule::recordWrite (const juce::MemoryBlock& state, double nowMs, const juce::String& failure)
{
    lastWriteMs = nowMs;
    wroteOnce = true;

    if (failure.isEmpty())
    {
        onDisk = state;
        toldFailures.clear();
        return false;
    }

    return toldFailures.addIfNotAlreadyThere (failure);
}
} // namespace ui
