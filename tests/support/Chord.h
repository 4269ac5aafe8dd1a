#pragma once

#include "engine/Chords.h"

// A chord written inline in a test by its stored numbers: chord ("A", 1, 1) is Am7.
inline chords::Chord chord (const char* root, int quality = 0, int seventh = 0, bool ninth = false)
{
    return chords::Chord { root, static_cast<chords::Quality> (quality), static_cast<chords::Seventh> (seventh), ninth };
}
