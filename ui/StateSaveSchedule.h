#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
// When the app writes the processor's state to the wrapper's settings file while it runs,
// so that a kill or a crash loses at most the last few seconds: whenever the state bytes
// differ from what is on disk, at most once every minimumGapMs, and never while a mouse
// button is held (a drag is written once the value settles). A failed write is retried on
// the same terms, and told to the user once per cause. Message thread; no I/O itself.
class StateSaveSchedule
{
public:
    static constexpr double minimumGapMs = 2000.0;

    // The state the settings file already holds (empty when none).
    explicit StateSaveSchedule (juce::MemoryBlock stateOnDisk);

    // Whether `state` should be written now.
    bool isDue (const juce::MemoryBlock& state, double nowMs, bool mouseButtonDown) const;

    // Records a write of `state` made at `nowMs`; `failure` is empty when it worked, else
    // the reason. True when the failure should be told: its reason was not told since the
    // last write that worked.
    bool recordWrite (const juce::MemoryBlock& state, double nowMs, const juce::String& failure);

    // Whether `state` holds work the settings file does not.
    bool isUnsaved (const juce::MemoryBlock& state) const;

private:
    juce::MemoryBlock onDisk;
    double lastWriteMs = 0.0;
    bool wroteOnce = false;
    juce::StringArray toldFailures;
};
} // namespace ui
