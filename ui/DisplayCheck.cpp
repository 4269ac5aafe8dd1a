// The framework's window system is declared only with the X headers, which stay in this
// file: their macros (None, Bool, Status, ...) would clash elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "DisplayCheck.h"

namespace ui
{
bool canOpenDisplay()
{
   #if JUCE_LINUX || JUCE_BSD
    return juce::XWindowSystem::getInstance()->isX11Available();
   #else
    return true;
   #endif
}
} // namespace ui
