#pragma once

// Whether the program can show its window at all.
namespace ui
{
// Whether the framework reached an X server (at DISPLAY, or at ":0.0" when that is unset
// or empty). Asks the framework's window system, which opens the display, without making
// the desktop: made with no X server, the desktop asks gsettings for the theme, and
// gsettings writes into the home. Message thread.
bool canOpenDisplay();
} // namespace ui
