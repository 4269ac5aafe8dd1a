#pragma once

#include "engine/MidiOutputTarget.h"

// A MIDI port that opens and takes whatever it is sent, so that the MIDI output
// choices work without a system device.
struct SilentMidiPort final : ruzel::MidiOutputDevice
{
    void startBackgroundThread() override {}
    void sendMessageNow (const juce::MidiMessage&) override {}
    void sendBlockOfMessages (const juce::MidiBuffer&, double, double) noexcept override {}
};
