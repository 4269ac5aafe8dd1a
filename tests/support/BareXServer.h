#pragma once

namespace testing_support
{
// A virtual display with no window manager lacks the atoms a window manager makes (such as
// WM_PROTOCOLS); the framework only looks them up, and the display ends the process with
// an error when a window names the missing one. Made here, as a desktop would have them,
// before the framework first opens the display, so tests can put windows on it.
// Nothing happens without a display.
void makeWindowManagerAtoms();
} // namespace testing_support
