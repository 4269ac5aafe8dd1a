#pragma once

// The saved settings' attribute names, defaults and ranges: the one place the state
// writer, the state reader, the processor's initial values and its clamps take them from.
namespace ruzel::settings
{
struct IntSetting
{
    const char* name;
    int fallback, lo, hi;

    constexpr int clamp (int value) const noexcept { return value < lo ? lo : (value > hi ? hi : value); }
};

struct FloatSetting
{
    const char* name;
    double fallback, lo, hi;

    // A NaN passes through, as with juce::jlimit.
    constexpr double clamp (double value) const noexcept { return value < lo ? lo : (value > hi ? hi : value); }
};

struct BoolSetting
{
    const char* name;
    bool fallback;
};

struct TextSetting
{
    const char* name;
    const char* fallback;
};

// The instrument, in the order the state writes them.
inline constexpr IntSetting seriesLength { "seriesLength", 4, 1, 8 };
inline constexpr BoolSetting useSevenths { "useSevenths", false };
inline constexpr BoolSetting simplify { "simplify", true };
inline constexpr BoolSetting sus { "sus", false };
inline constexpr BoolSetting ninths { "ninths", false };
inline constexpr FloatSetting bpm { "bpm", 60.0, 30.0, 300.0 };
inline constexpr IntSetting barsPerChord { "barsPerChord", 1, 1, 4 };
// Older states saved one octave 2..4; its default gives the octaves' default.
inline constexpr IntSetting legacyOctave { "octave", 3, 2, 4 };
inline constexpr IntSetting octaves { "octaves", 1 << (legacyOctave.fallback - 2), 1, 7 };
inline constexpr BoolSetting smoothVoicing { "smoothVoicing", false };
inline constexpr BoolSetting openVoicing { "openVoicing", false };
inline constexpr BoolSetting bassNote { "bassNote", false };
inline constexpr BoolSetting earMode { "earMode", false };
inline constexpr BoolSetting metronome { "metronome", false };
inline constexpr FloatSetting clickVol { "clickVol", 0.0, -12.0, 12.0 };
inline constexpr BoolSetting autoRoll { "autoRoll", true };
inline constexpr IntSetting autoRollLoops { "autoRollLoops", 2, 1, 8 };
inline constexpr TextSetting output { "output", "piano" };
inline constexpr FloatSetting synthVol { "synthVol", 0.0, -24.0, 6.0 };
inline constexpr IntSetting noteVelocity { "noteVelocity", 91, 1, 127 };

// Each chord of the series.
inline constexpr TextSetting root { "root", "C" };
inline constexpr IntSetting quality { "quality", 0, 0, 5 };
inline constexpr IntSetting seventh { "seventh", 0, 0, 3 };
inline constexpr BoolSetting ninth { "ninth", false };
inline constexpr BoolSetting pinned { "pinned", false };
} // namespace ruzel::settings
