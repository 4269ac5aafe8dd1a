/*
 * Builds the about box's text once from a fixed list of lines joined by line feeds. One null entry
 * marks the contact line, which is composed at run time from productPage and contactEmail.
 * Compilation stops unless the build defines RUZEL_CONTACT_EMAIL.
 */
#include "AboutText.h"

#include "UpdateCheck.h"

#ifndef RUZEL_CONTACT_EMAIL
 #error "RUZEL_CONTACT_EMAIL is set by the build (CMake cache variable of the same name)"
#endif

namespace ui
{
// Converted afresh from the compile-time literal on each call.
juce::String contactEmail()
{
    // UTF-8, in case a packager's address is not plain ASCII.
    return juce::String::fromUTF8 (RUZEL_CONTACT_EMAIL);
}

namespace
{
juce::String buildAboutText()
{
    // A null entry marks where the contact line goes, so the list can stay plain string literals
    // while that one line is built from function calls.
    const char* const lines[] = {
        "Ruzel Tarvolin, version 0.7.0",
        "",
        "THE EXERCISE",
        "",
        "This app was born from an improvisation exercise idea:",
        "generate a short random chord progression, loop it, and improvise over it with your "
            "instrument. A progression you did not choose forces your ear and your hands out of "
            "familiar shapes.",
        "",
        "HOW TO USE",
        "",
        "ROLL the dice (or press R), hit play (or the spacebar), jam.",
        " CHORDS decides what the dice can roll.",
        " LOOP decides how it sounds.",
        "Rolling mid-loop swaps the new chords in at the next change, and clicking a chord jumps there.",
        "",
        "MONITOR shows what is sounding. Make the window shorter to tuck it away and find the "
            "chord's notes yourself, a nice theory workout.",
        "",
        "EAR WORKOUT MODE (press E, or the top-right menu):",
        "Hides the chord names, and you name what you hear. Click the eye on a card to reveal that "
            "one chord; it stays open until that chord changes.",
        "",
        "AUTO rolls for you every few loops (press A to flip it). Pin a chord (the little dot on "
            "its card) and it survives rolls.",
        "",
        "OUT plays the built-in synth or sends MIDI to any device. Past rolls pile up in HISTORY. "
            "Click one to bring it back.",
        "",
        "GET IN TOUCH",
        "",
        nullptr,  // the contact line, with the product page and the e-mail address
        "",
        "Thanks to the friend who first had the idea for this exercise.",
        "",
        "Ruzel Tarvolin is made by Ruzel. Built with JUCE. The piano is rendered with FluidSynth "
            "from the FluidR3 GM SoundFont (Frank Wen and contributors, MIT licence). The font is "
            "Space Grotesk (SIL Open Font Licence 1.1). Check for updates from the top-right menu.",
        "",
        "Keep playing! - Ruzel",
    };

    juce::StringArray text;

    // Each entry becomes one element, and an empty literal becomes a blank line, so paragraphs are
    // separated by two line feeds in a row.
    for (const auto* line : lines)
        text.add (line != nullptr ? juce::String (line)
                                  : "I'll be happy to hear your feedback, ideas and music! "
                                        + productPage ("tarvolin") + " or " + contactEmail());

    // A line feed goes only between elements, never after the last; for example the entries "A",
    // "", "B" give "A\n\nB".
    return text.joinIntoString ("\n");
}
} // namespace

// Built once, when this file's statics are initialised, rather than on every use.
const juce::String aboutText = buildAboutText();
} // namespace ui
