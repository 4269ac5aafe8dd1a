#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/BareXServer.h"

// One JUCE initialiser for the whole run: processors, editors and images need the
// message manager; the few tests with a window of their own need a display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    testing_support::makeWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
