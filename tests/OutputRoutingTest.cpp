/*
 * Tests how an output choice string picks either a built-in sound flavour or an external MIDI
 * device, applied with ruzel::applyOutputChoice and read back with ruzel::currentOutputChoice. The
 * Routing fixture puts its own opener on the MidiOutputTarget. That opener makes RecordingDevice
 * objects, which write every open, start, close, immediate message and block into one shared
 * DeviceLog. The tests can then check the exact order of these events. They also check the
 * all-notes-off burst sent to a device that is being replaced, and that the audio-thread block
 * path neither allocates nor waits on the target's lock.
 */
#include <gtest/gtest.h>

#include "engine/OutputRouting.h"
#include "engine/PianoZones.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
// A stand-in for a MIDI port that records what it is asked to do.
struct DeviceLog
{
    // Ids the fixture's opener accepts; any other id makes it return nullptr, so "unplugged"
    // models a port that fails to open.
    juce::StringArray openable { "port-a", "port-b" };
    juce::StringArray events;  // "open x", "start n", "closed n", in order
    // Indexed by device serial; the opener appends one entry here and in blocks for each
    // successful open, so serial n always has a slot.
    std::vector<std::vector<juce::MidiMessage>> immediate;  // per device
    std::vector<int> blocks;                                 // per device, blocks handed over
    int lastBlockEvents = 0;
    double lastStart = 0.0, lastRate = 0.0;
};

// Each instance's serial is its open order (first device 0, second 1), and the destructor logs
// "closed n", so the event list shows when an old device is destroyed relative to a new open.
class RecordingDevice final : public ruzel::MidiOutputDevice
{
public:
    RecordingDevice (DeviceLog& l, int n) : log (l), serial (n) {}
    ~RecordingDevice() override { log.events.add ("closed " + juce::String (serial)); }

    void startBackgroundThread() override { log.events.add ("start " + juce::String (serial)); }
    void sendMessageNow (const juce::MidiMessage& m) override { log.immediate[(size_t) serial].push_back (m); }

    // Only bumps a counter and stores scalars, so it allocates nothing itself; any allocation
    // counted in the block-handover test must come from MidiOutputTarget::sendBlock.
    void sendBlockOfMessages (const juce::MidiBuffer& events, double start, double sampleRate) noexcept override
    {
        ++log.blocks[(size_t) serial];
        log.lastBlockEvents = events.getNumEvents();
        log.lastStart = start;
        log.lastRate = sampleRate;
    }

private:
    DeviceLog& log;
    int serial;
};

class Routing : public ::testing::Test
{
protected:
    DeviceLog log;
    ruzel::MidiOutputTarget target;
    // Starts as built-in sound with flavour 4, the "piano" row of the flavour table.
    std::atomic<bool> builtInSound { true };
    std::atomic<int> flavour { 4 };

    void SetUp() override
    {
        // Logs the attempt before checking openable, so failed opens also appear in events; serial
        // is blocks.size() - 1 after the push.
        target.opener = [this] (const juce::String& id) -> std::unique_ptr<ruzel::MidiOutputDevice>
        {
            log.events.add ("open " + id);
            if (! log.openable.contains (id))
                return nullptr;
            log.immediate.emplace_back();
            log.blocks.push_back (0);
            return std::make_unique<RecordingDevice> (log, (int) log.blocks.size() - 1);
        };
    }

    void choose (const juce::String& choice, bool openDevice = true)
    {
        ruzel::applyOutputChoice (choice, builtInSound, flavour, target, openDevice);
    }

    juce::String current() const { return ruzel::currentOutputChoice (builtInSound, flavour, target); }

    // The 16 controller-123 messages, channel 1 first.
    static void expectAllNotesOff (const std::vector<juce::MidiMessage>& sent)
    {
        // Status 0xb0 + c is a control change on channel c + 1 (c = 15 gives 0xbf); controller
        // 0x7b is 123 with value 0.
        ASSERT_EQ (sent.size(), 16u);
        for (int c = 0; c < 16; ++c)
        {
            const auto& m = sent[(size_t) c];
            ASSERT_EQ (m.getRawDataSize(), 3);
            EXPECT_EQ (m.getRawData()[0], 0xb0 + c);
            EXPECT_EQ (m.getRawData()[1], 0x7b);
            EXPECT_EQ (m.getRawData()[2], 0x00);
        }
    }
};
} // namespace

TEST (OutputChoice, EveryFlavourKeyRoundTrips)
{
    // Expected rows in table order: index i must equal Flavour i. The first four rows are group 0
    // and the rest group 1.
    const struct { const char* id; const char* label; int group; } rows[] = {
        { "synth", "Warm Pad", 0 },       { "synth:saw", "Soft Saw", 0 },   { "synth:sine", "Pure Sine", 0 },
        { "synth:triangle", "Triangle", 0 }, { "piano", "Piano", 1 },      { "synth:epiano", "E-Piano", 1 },
        { "synth:organ", "Organ", 1 },    { "synth:strings", "Strings", 1 }, { "synth:pluck", "Pluck", 1 },
        { "synth:bells", "Bells", 1 },
    };

    const auto& table = ruzel::flavourTable();
    ruzel::MidiOutputTarget target;
    std::atomic<bool> builtIn { false };
    std::atomic<int> flavour { 0 };

    for (int i = 0; i < 10; ++i)
    {
        const auto& row = table[(size_t) i];
        EXPECT_EQ (row.flavour, static_cast<ruzel::Flavour> (i));
        EXPECT_STREQ (row.id, rows[i].id);
        EXPECT_STREQ (row.label, rows[i].label);
        EXPECT_EQ (row.group, rows[i].group);
        EXPECT_EQ (ruzel::flavourFromChoice (row.id), i);

        // Applying each id must switch to built-in sound, set the flavour index to the row, and
        // read back as the same id.
        ruzel::applyOutputChoice (row.id, builtIn, flavour, target, true);
        EXPECT_TRUE (builtIn.load());
        EXPECT_EQ (flavour.load(), i);
        EXPECT_EQ (ruzel::currentOutputChoice (builtIn, flavour, target), row.id);
    }

    // Matching is exact: a case change, leading or trailing space, a bare "synth:" prefix, the
    // empty string or a device id all give -1.
    for (const char* other : { "Piano", "synth:", " synth", "", "Synth", "synth:organ ", "port-a" })
        EXPECT_EQ (ruzel::flavourFromChoice (other), -1) << '"' << other << '"';
}

TEST (OutputChoice, ThePianoIsDecodedBeforeItsChoiceReturns)
{
    ruzel::MidiOutputTarget target;
    std::atomic<bool> builtIn { false };
    std::atomic<int> flavour { 0 };
    // The piano zones must already hold all 66 recordings when the choice call returns.
    ruzel::applyOutputChoice ("piano", builtIn, flavour, target, true);
    EXPECT_EQ (ruzel::pianoZones().size(), 66u);
}

TEST_F (Routing, ADeviceChoiceOpensItAndAFlavourClosesIt)
{
    choose ("port-a");
    EXPECT_FALSE (builtInSound.load());
    EXPECT_NE (target.output, nullptr);
    EXPECT_EQ (target.deviceId, "port-a");
    EXPECT_EQ (current(), "port-a");
    // Opening a device only opens and starts it; no messages go out immediately.
    EXPECT_EQ (log.events, juce::StringArray ({ "open port-a", "start 0" }));
    EXPECT_TRUE (log.immediate[0].empty());

    choose ("synth:organ");
    // Leaving a device for a flavour first sends it the 16 all-notes-off messages, then destroys
    // it and clears deviceId; flavour 6 is the "synth:organ" row.
    expectAllNotesOff (log.immediate[0]);
    EXPECT_EQ (log.events, juce::StringArray ({ "open port-a", "start 0", "closed 0" }));
    EXPECT_EQ (target.output, nullptr);
    EXPECT_EQ (target.deviceId, "");
    EXPECT_TRUE (builtInSound.load());
    EXPECT_EQ (flavour.load(), 6);
    EXPECT_EQ (current(), "synth:organ");
}

TEST_F (Routing, ChoosingTheOpenDeviceAgainReopensIt)
{
    choose ("port-a");
    choose ("port-a");

    // The new device is opened before the old one is told and closed.
    EXPECT_EQ (log.events, juce::StringArray ({ "open port-a", "start 0", "open port-a", "start 1", "closed 0" }));
    expectAllNotesOff (log.immediate[0]);
    EXPECT_TRUE (log.immediate[1].empty());
    // Re-choosing the same id keeps it selected, now on device 1, which has been sent nothing yet.
    EXPECT_EQ (target.deviceId, "port-a");
    EXPECT_EQ (current(), "port-a");

    choose ("port-b");
    expectAllNotesOff (log.immediate[1]);
    EXPECT_EQ (current(), "port-b");
}

TEST_F (Routing, ADeviceThatDoesNotOpenLeavesNoOutput)
{
    choose ("synth:bells");
    // A failed open leaves no output and does not fall back to a flavour, so current() is empty;
    // the flavour index stays at 9 ("synth:bells").
    choose ("unplugged");
    EXPECT_FALSE (builtInSound.load());
    EXPECT_EQ (flavour.load(), 9) << "kept for when a flavour is chosen again";
    EXPECT_EQ (target.output, nullptr);
    EXPECT_EQ (current(), "");

    choose ("port-a");
    choose ("unplugged");
    // The old device is silenced and closed even though its replacement failed to open.
    expectAllNotesOff (log.immediate[0]);
    EXPECT_EQ (target.output, nullptr);
    EXPECT_EQ (target.deviceId, "");
    EXPECT_EQ (current(), "");

    // Without permission to open, a device choice closes the device instead.
    choose ("port-a");
    log.events.clear();
    // With openDevice false no open is attempted: port-a, reopened as serial 1, is closed and
    // nothing else is logged.
    choose ("port-b", false);
    EXPECT_EQ (log.events, juce::StringArray ({ "closed 1" }));
    EXPECT_FALSE (builtInSound.load());
    EXPECT_EQ (current(), "");

    // The real device layer: an identifier that names no port opens nothing.
    ruzel::MidiOutputTarget real;
    // Uses the target's default opener, not the fixture's, so an unknown port name goes through
    // the real device layer.
    real.setDevice ("no-such-midi-port");
    EXPECT_EQ (real.output, nullptr);
    EXPECT_EQ (real.deviceId, "");
}

TEST_F (Routing, DestroyingTheTargetClosesItsDeviceSilently)
{
    {
        ruzel::MidiOutputTarget owned;
        owned.opener = target.opener;
        owned.setDevice ("port-b");
    }
    // Destruction closes the device without the all-notes-off burst that a switch sends.
    EXPECT_EQ (log.events, juce::StringArray ({ "open port-b", "start 0", "closed 0" }));
    EXPECT_TRUE (log.immediate[0].empty());
}

TEST_F (Routing, TheAudioThreadHandsBlocksOverWithoutAllocatingOrWaiting)
{
    juce::MidiBuffer events;
    events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 91), 0);
    events.addEvent (juce::MidiMessage::noteOff (1, 60), 300);

    // With no output open, sendBlock returns without touching any device.
    target.sendBlock (events, 1000.0, 48000.0); // no device: nothing happens

    choose ("port-a");
    long allocations = 0;
    {
        testsupport::AllocationCounter counter;
        target.sendBlock (events, 1234.5, 48000.0);
        allocations = counter.count();
    }
    // The buffer, start time and sample rate reach the device unchanged, with no heap allocation
    // during the call.
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (log.blocks[0], 1);
    EXPECT_EQ (log.lastBlockEvents, 2);
    EXPECT_EQ (log.lastStart, 1234.5);
    EXPECT_EQ (log.lastRate, 48000.0);

    // While the message thread holds the lock, the block is dropped at once.
    std::promise<void> locked, sent;
    std::atomic<bool> released { false };
    // Holds target.lock for up to five seconds and sets released only afterwards; if sendBlock
    // waited for the lock, it could return only once released was true.
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (target.lock);
        locked.set_value();
        sent.get_future().wait_for (std::chrono::seconds (5));
        released = true;
    });
    // Waits until the holder owns the lock, so the sendBlock call below surely meets a held lock.
    locked.get_future().wait();
    target.sendBlock (events, 2000.0, 48000.0);
    const bool returnedWhileHeld = ! released.load();
    sent.set_value();
    holder.join();

    EXPECT_TRUE (returnedWhileHeld);
    EXPECT_EQ (log.blocks[0], 1) << "the block was dropped";

    // Once the lock is free again, blocks are handed over as before.
    target.sendBlock (events, 3000.0, 48000.0);
    EXPECT_EQ (log.blocks[0], 2);
}
