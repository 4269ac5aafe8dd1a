#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace ruzel
{
// What the target needs of a MIDI output port. The real one is a juce::MidiOutput;
// tests put a recording device in its place through the target's opener.
class MidiOutputDevice
{
public:
    virtual ~MidiOutputDevice() = default;

    // Starts the port's own sender, which the timed blocks need.
    virtual void startBackgroundThread() = 0;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    // Queues the events to go out at startMillisecondCounter plus offset / sampleRate.
    virtual void sendBlockOfMessages (const juce::MidiBuffer& events,
                                      double startMillisecondCounter,
                                      double sampleRate) noexcept = 0;
};

// Opens the device with an identifier; null when it does not open.
using MidiOutputOpener = std::function<std::unique_ptr<MidiOutputDevice> (const juce::String& identifier)>;

// The system's MIDI output port with that identifier, through juce::MidiOutput.
std::unique_ptr<MidiOutputDevice> openSystemMidiOutput (const juce::String& identifier);

// The processor's MIDI output: owns the open device, changed on the message thread
// and sent to from the audio thread, which only ever try-locks `lock`.
class MidiOutputTarget
{
public:
    MidiOutputTarget() = default;

    // Message thread. Opens `identifier` (none for an empty one) outside the lock,
    // sends all-notes-off on all 16 channels to the device it replaces, swaps under
    // the lock and destroys the old device after unlocking. A device that does not
    // open leaves no device and an empty deviceId.
    void setDevice (const juce::String& identifier);

    // Audio thread. Hands the block to the open device when the lock is free; a busy
    // lock drops the block. Never waits and allocates nothing itself.
    void sendBlock (const juce::MidiBuffer& events, double startMillisecondCounter, double sampleRate) noexcept;

    juce::CriticalSection lock;                 // guards output and deviceId
    std::unique_ptr<MidiOutputDevice> output;   // the open device, if any
    juce::String deviceId;                      // its identifier; empty when none is open

    // How setDevice opens a device (message thread only).
    MidiOutputOpener opener { openSystemMidiOutput };

private:
    JUCE_DECLARE_NON_COPYABLE (MidiOutputTarget)
};
} // namespace ruzel
