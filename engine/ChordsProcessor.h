#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "Chords.h"
#include "MidiOutputTarget.h"
#include "Settings.h"
#include "SoundEngine.h"

// The program's audio processor: every setting of the instrument, the current
// progression with its pins, the history of past rolls, the voiced loop handed to
// the audio thread, and the audio-thread loop clock.
//
// The editor reads and writes the public members directly on the message thread.
// Members the audio thread touches are atomics; everything plain is message-thread only.
class ChordsProcessor : public juce::AudioProcessor,
                        public juce::Timer
{
public:
    // One voiced chord: distinct MIDI notes 0..127, in strike order.
    struct PlayChord
    {
        int notes[16] {};
        int count = 0;
    };

    // Voicing settings, read once per voicing pass.
    struct VoicingSettings
    {
        int octaves = 2;  // bit 0 octave 2, bit 1 octave 3, bit 2 octave 4
        bool smooth = false;
        bool open = false;
        bool bass = false;
    };

    static constexpr int maxSeriesLength = ruzel::settings::seriesLength.hi;
    static constexpr size_t historyChordLimit = 1000;
    // The longest saved-state text the reader takes: far above the largest state the
    // program writes (under a kilobyte), small enough to read in milliseconds.
    static constexpr size_t maxStateTextBytes = 256 * 1024;

    ChordsProcessor();
    ~ChordsProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Series operations (message thread). Each ends with updateLoop (true) and a
    // new seriesGeneration.
    void rollSeries();
    void setSeriesLength (int n);
    void revertPendingSwap();

    // Voices the series with the current settings and publishes it to the audio
    // thread; with resetOnSwap the audio thread restarts at the first chord when it
    // takes this loop. A false argument never cancels an earlier restart request.
    void updateLoop (bool resetOnSwap);

    // The editor's history pick: makes history entry `index` the series. Returns
    // false (and changes nothing) for an index outside the history.
    bool pickFromHistory (int index);

    // The editor's pin toggle for slot 0..7; pinning the sounding chord while a new
    // roll waits keeps that chord in the new progression.
    void togglePin (int slot);

    // Whether the last state handed to setStateInformation was taken; false before any.
    // A refused state changes nothing. Message thread.
    bool tookLastState() const noexcept { return lastStateTaken; }

    // Voices a whole series into one PlayChord per chord.
    static std::vector<PlayChord> voiceSeries (const std::vector<chords::Chord>& series,
                                               const VoicingSettings& settings);

    //==============================================================================
    int seriesLength = ruzel::settings::seriesLength.fallback;
    bool useSevenths = ruzel::settings::useSevenths.fallback;
    bool simplify = ruzel::settings::simplify.fallback;
    bool sus = ruzel::settings::sus.fallback;
    bool ninths = ruzel::settings::ninths.fallback;
    bool pins[maxSeriesLength] {};
    std::vector<chords::Chord> series;
    std::deque<std::vector<chords::Chord>> history;
    int seriesGeneration = 0;
    std::atomic<int> rollCount { 0 };
    std::atomic<bool> playing { false };
    std::atomic<float> bpm { (float) ruzel::settings::bpm.fallback };
    std::atomic<int> barsPerChord { ruzel::settings::barsPerChord.fallback };
    std::atomic<int> octaves { ruzel::settings::octaves.fallback };
    std::atomic<bool> smoothVoicing { ruzel::settings::smoothVoicing.fallback };
    std::atomic<bool> openVoicing { ruzel::settings::openVoicing.fallback };
    std::atomic<bool> bassNote { ruzel::settings::bassNote.fallback };
    std::atomic<int> displayChordIndex { -1 };
    std::atomic<float> chordProgress { 0.0f };
    std::atomic<bool> earMode { ruzel::settings::earMode.fallback };
    std::atomic<bool> metronome { ruzel::settings::metronome.fallback };
    std::atomic<float> clickVol { (float) ruzel::settings::clickVol.fallback };
    std::atomic<bool> autoRoll { ruzel::settings::autoRoll.fallback };
    std::atomic<int> autoRollLoops { ruzel::settings::autoRollLoops.fallback };
    std::vector<chords::Chord> seriesBeforeRoll;
    std::atomic<bool> freeze { false };
    std::atomic<bool> allNotesOffRequest { false };
    std::atomic<int> jumpRequest { -1 };
    std::atomic<uint64_t> soundingLo { 0 }, soundingHi { 0 };
    std::atomic<bool> builtInSound { true };
    std::atomic<int> flavour { (int) ruzel::Flavour::piano };  // a ruzel::Flavour's number
    std::atomic<float> synthVol { (float) ruzel::settings::synthVol.fallback };
    std::atomic<int> noteVelocity { ruzel::settings::noteVelocity.fallback };
    std::atomic<float> outputPeak { 0.0f };
    juce::Random random;
    std::vector<chords::Chord> stash;
    juce::CriticalSection loopLock;
    std::vector<PlayChord> pendingLoop;
    std::atomic<bool> pendingReady { false };
    std::atomic<bool> resetOnSwap { false };
    std::atomic<bool> swapPending { false };
    bool autoRolling = false;
    bool lastRollWasAuto = false;

    //==============================================================================
    // Audio-thread loop clock.

    // A metronome click to start in the current block.
    struct Click
    {
        int offset = 0;       // sample in the block
        bool accent = false;  // the first beat of a chord
    };

    std::vector<PlayChord> activeLoop;  // the loop being played; replaced only by a take
    int chordIndex = 0;
    juce::int64 samplesIntoChord = 0;   // 0: the chord starts at the next sample
    juce::int64 samplesIntoBeat = 0;
    int loopCount = 0;                  // passes completed since play start or the last restart
    bool wasPlaying = false;
    int soundingNotes[16] {};           // the notes of the last strike, in strike order
    int soundingCount = 0;
    std::atomic<bool> autoRollRequest { false };
    Click clicks[32] {};
    int clickCount = 0;
    double clickSampleRate = 44100.0;
    double clickPhase = 0.0;
    double clickIncrement = 0.0;
    float clickEnvelope = 0.0f;
    float clickAmplitude = 0.0f;
    // The block's note events; a member so its storage is kept from block to block.
    juce::MidiBuffer blockEvents;

    // Output: last, so they are destroyed first.
    ruzel::MidiOutputTarget midiTarget;
    ruzel::SoundEngine engine;

    // The audio thread's take of a waiting loop (try-lock only, never waits).
    // Returns true when the take consumed a restart request.
    bool takePendingLoop() noexcept;

    // Ends the sounding chord and sounds the chord at chordIndex, at `offset`.
    void strikeChord (juce::MidiBuffer& events, int offset) noexcept;

    // Start-up: plays at once, and applies the start-up preset of that name if
    // there is one. An empty name does nothing.
    void startWithPose (const juce::String& name);

    // Every 50 ms: carries out an automatic-roll request raised by the audio thread.
    void timerCallback() override;

private:
    void notesOff (juce::MidiBuffer& events) noexcept;
    void advanceClock (juce::MidiBuffer& events, int numSamples, double sampleRate) noexcept;
    void renderClicks (juce::AudioBuffer<float>& buffer) noexcept;

    void keepHeardSeries();
    void trimHistory();
    chords::RollOptions rollOptions() const noexcept;

    bool lastStateTaken = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordsProcessor)
};
