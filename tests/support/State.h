#pragma once

#include "engine/ChordsProcessor.h"

// The processor's saved state, as the host would fetch it, and a state handed back.
inline juce::MemoryBlock stateOf (ChordsProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void load (ChordsProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}
