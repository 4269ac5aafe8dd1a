#pragma once

// The built-in sound's ten flavours. The numbers are what the sound engine's tables
// and the OUT menu's order use; the saved state names a flavour by its key instead
// (see OutputRouting.h).
namespace ruzel
{
enum class Flavour : int
{
    warmPad = 0,
    softSaw = 1,
    pureSine = 2,
    triangle = 3,
    piano = 4,
    ePiano = 5,
    organ = 6,
    strings = 7,
    pluck = 8,
    bells = 9,
};

constexpr int flavourCount = 10;
} // namespace ruzel
