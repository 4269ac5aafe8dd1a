#include "TemporaryHome.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace testing_support
{
namespace
{
juce::File& home()
{
    static juce::File dir;
    return dir;
}

class TemporaryHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home() = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("ruzel-test-home", "");
        ASSERT_TRUE (home().createDirectory());

        if (const auto* previous = std::getenv ("HOME"))
            previousHome = previous;

        setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");

        home().deleteRecursively();
    }

private:
    std::optional<std::string> previousHome;
};

// Registered while the program starts, so it is in place before any test runs.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);
} // namespace

juce::File temporaryHome()
{
    return home();
}
} // namespace testing_support
