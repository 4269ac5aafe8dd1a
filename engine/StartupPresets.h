#pragma once

#include <juce_core/juce_core.h>

// The command-line switch "--pose <name>": any name starts the loop at once (and
// keeps the walkthrough closed); five names also set up a fixed start-up preset.
namespace ui
{
// The argument after the first "--pose" of the running application's command
// line, or empty when there is none (or when no application is running).
juce::String screenshotPose();

// The same rule over a given argument list (the arguments after the program name).
juce::String poseFromArguments (const juce::StringArray& arguments);
} // namespace ui
