/*
 * Adapts a juce::MidiOutput to the MidiOutputDevice interface, which is how MidiOutputTarget opens
 * system ports by default. The target's message-thread setDevice and its audio-thread sendBlock
 * are implemented here. setDevice opens and starts the new port before taking the lock and
 * destroys the old one after releasing it, so the lock is held only for the all-notes-off messages
 * and the pointer swap. sendBlock only try-locks, so a block that arrives during a swap is dropped
 * instead of waiting.
 */
#include "MidiOutputTarget.h"

namespace ruzel
{
namespace
{
// Each override forwards unchanged to the owned port.
class SystemMidiOutput final : public MidiOutputDevice
{
public:
    explicit SystemMidiOutput (std::unique_ptr<juce::MidiOutput> portToUse) : port (std::move (portToUse)) {}

    void startBackgroundThread() override { port->startBackgroundThread(); }
    void sendMessageNow (const juce::MidiMessage& message) override { port->sendMessageNow (message); }

    void sendBlockOfMessages (const juce::MidiBuffer& events,
                              double startMillisecondCounter,
                              double sampleRate) noexcept override
    {
        port->sendBlockOfMessages (events, startMillisecondCounter, sampleRate);
    }

private:
    std::unique_ptr<juce::MidiOutput> port;   // its destructor stops the sender
};
} // namespace

// Returns null when the port does not open, so setDevice ends up with no device and an empty
// deviceId.
std::unique_ptr<MidiOutputDevice> openSystemMidiOutput (const juce::String& identifier)
{
    auto port = juce::MidiOutput::openDevice (identifier);
    if (port == nullptr)
        return {};
    return std::make_unique<SystemMidiOutput> (std::move (port));
}

void MidiOutputTarget::setDevice (const juce::String& identifier)
{
    // Opening can take a while: the audio thread must not find the lock taken for it.
    std::unique_ptr<MidiOutputDevice> opened;
    if (identifier.isNotEmpty() && opener != nullptr)
        opened = opener (identifier);
    if (opened != nullptr)
        opened->startBackgroundThread();

    std::unique_ptr<MidiOutputDevice> old;
    {
        const juce::ScopedLock sl (lock);

        // The old device gets all-notes-off on every channel before it is replaced, so notes it
        // was sounding do not hang on the synth behind it.
        if (output != nullptr)
            for (int channel = 1; channel <= 16; ++channel)
                output->sendMessageNow (juce::MidiMessage::allNotesOff (channel));

        old = std::move (output);
        output = std::move (opened);
        deviceId = output != nullptr ? identifier : juce::String();
    }

    // Stopping the old device's sender can take a while too.
    old.reset();
}

void MidiOutputTarget::sendBlock (const juce::MidiBuffer& events,
                                  double startMillisecondCounter,
                                  double sampleRate) noexcept
{
    // A held lock means setDevice is mid-swap; the block is dropped rather than waited for.
    const juce::ScopedTryLock sl (lock);
    if (sl.isLocked() && output != nullptr)
        output->sendBlockOfMessages (events, startMillisecondCounter, sampleRate);
}
} // namespace ruzel
