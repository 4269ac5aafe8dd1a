#pragma once

#include "engine/Chords.h"

// A chord written inline in a test: chord ("A", 1, 1) is Am7.
inline chords::Chord chord (const char* root, int quality = 0, int seventh = 0, bool ninth = false)
{
    return chords::Chord { root, quality, seventh, ninth };
}
