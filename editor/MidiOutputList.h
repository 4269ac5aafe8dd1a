#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

// The panel's view of the system's MIDI outputs. The listing goes through one
// replaceable function so tests can supply devices that appear, vanish or fail;
// these machines may have no MIDI ports at all. Message thread only.
namespace ruzel
{
using MidiOutputLister = std::function<juce::Array<juce::MidiDeviceInfo>()>;

// The lister in use: juce::MidiOutput::getAvailableDevices unless a test replaced it.
MidiOutputLister& midiOutputLister();

// The devices the lister gives now. May throw whatever the lister throws.
juce::Array<juce::MidiDeviceInfo> listMidiOutputs();
} // namespace ruzel
