/*
 * Holds one replaceable lister, built on first use, and asks it for the MIDI outputs.
 */
#include "MidiOutputList.h"

namespace ruzel
{
MidiOutputLister& midiOutputLister()
{
    static MidiOutputLister lister { [] { return juce::MidiOutput::getAvailableDevices(); } };
    return lister;
}

juce::Array<juce::MidiDeviceInfo> listMidiOutputs()
{
    auto& lister = midiOutputLister();
    // A lister that a test emptied gives an empty list instead of throwing std::bad_function_call.
    return lister ? lister() : juce::Array<juce::MidiDeviceInfo> {};
}
} // namespace ruzel
