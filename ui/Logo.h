#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded logo, as the panel's wordmark and the about box draw it.
namespace ui
{
// The logo decoded from the embedded PNG, shared through the framework's image cache
// under the same key as juce::ImageCache::getFromMemory would use, with the same pixels
// as the framework's PNG loader gives. It decodes row by row straight into the image,
// without the loader's second full-size buffer: the logo is large and this is on the
// way to the first window. An invalid image when the data does not decode. Message
// thread.
juce::Image logoImage();

// The same decode of any PNG data (no cache); the framework's loader for what it does
// not cover (interlaced images).
juce::Image decodePng (const void* data, size_t size);
} // namespace ui
