#pragma once

#include <juce_core/juce_core.h>

// Opening a web page in the user's browser without a shell in between.
namespace ui
{
// Starts xdg-open with `page` as its one argument (an argument vector, never a command
// line, so nothing in the page is read as a command); when xdg-open is missing or fails,
// the usual browsers are tried one after another the same way. Returns whether one of
// them was started and did not fail: it ended well, or is still running after a short
// wait (a browser that stays in the foreground). Blocks for about two seconds at most.
// The caller decides which pages may be opened. Any thread.
bool launchBrowser (const juce::String& page);
} // namespace ui
