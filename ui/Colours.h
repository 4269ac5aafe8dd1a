#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's palette. Fixed for the life of the program; views take their colours
// from here rather than inventing their own.
namespace ui::colors
{
inline const juce::Colour background { 0xff0a0a0fu };
inline const juce::Colour panel      { 0xff12121au };
inline const juce::Colour control    { 0xff22222fu };
inline const juce::Colour border     { 0xff2a2a3au };
inline const juce::Colour text       { 0xffe8e8f0u };
inline const juce::Colour secondary  { 0xff8888a0u };
inline const juce::Colour purple     { 0xff7c3aedu };
inline const juce::Colour cyan       { 0xff06b6d4u };
inline const juce::Colour amber      { 0xfff59e0bu };
inline const juce::Colour green      { 0xff10b981u };
inline const juce::Colour red        { 0xffef4444u };
inline const juce::Colour playing    { 0xff22c55eu };
inline const juce::Colour ice        { 0xff9bdcf0u };
} // namespace ui::colors

namespace ui::hw
{
// The dark one-pixel outline of metal, plates and key faces.
inline const juce::Colour metalLine { 0xff0b0c0eu };
// LED green, also the accent of the history's arrow keys.
inline const juce::Colour led { 0xff10b981u };
} // namespace ui::hw
