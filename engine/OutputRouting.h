#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

#include "Flavour.h"
#include "MidiOutputTarget.h"

// Where the chords go: one of the built-in sound's ten flavours or a MIDI output
// device, named by one output-choice string (a flavour key or a device identifier).
// Message thread only.
namespace ruzel
{
struct FlavourInfo
{
    Flavour flavour;    // the row's index
    int group;          // 0 "SYNTH", 1 "INSTRUMENT" in the OUT menu
    const char* id;     // the output-choice key, also what the state saves
    const char* label;  // the menu text
};

const std::array<FlavourInfo, flavourCount>& flavourTable();

// The number of the flavour whose key equals `choice` exactly, or -1.
int flavourFromChoice (const juce::String& choice);

// Makes `choice` the output. A flavour key stores the flavour, switches the built-in
// sound on and closes any device (choosing the piano decodes its recordings first
// time round); anything else switches the built-in sound off and opens `choice` as a
// device when openDevice is true, or closes the device when it is false.
void applyOutputChoice (const juce::String& choice,
                        std::atomic<bool>& builtInSound,
                        std::atomic<int>& flavour,
                        MidiOutputTarget& target,
                        bool openDevice);

// The choice in force: the flavour's key, else the open device's identifier, else "".
juce::String currentOutputChoice (const std::atomic<bool>& builtInSound,
                                  const std::atomic<int>& flavour,
                                  const MidiOutputTarget& target);
} // namespace ruzel
