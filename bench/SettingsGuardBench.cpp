// Prints what the settings guard costs on hostile files just under its 1 MiB cap: the
// shapes that make it work hardest (a value nested to the bottom, tens of thousands of
// values that each hold XML, runs of references it rewrites, long white space before a
// value's '<'). Each figure is the fastest of a few runs, in milliseconds.
#include <juce_data_structures/juce_data_structures.h>

#include "engine/XmlTextCheck.h"
#include "ui/SettingsFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace
{
std::string repeated (const std::string& text, size_t bytes)
{
    std::string result;
    result.reserve (bytes + text.size());
    while (result.size() + text.size() <= bytes)
        result += text;
    return result;
}

// A properties file of about this size whose one value holds `fill`.
std::string oneValue (const std::string& fill)
{
    return "<PROPERTIES><VALUE name=\"v\" val=\"" + fill + "\"/></PROPERTIES>";
}

constexpr size_t room = ui::maxSettingsFileBytes - 100;

// One element with as many attributes as fit, each holding XML.
std::string manyAttributes()
{
    std::string result;
    for (int i = 0; result.size() < room - 30; ++i)
        result += "a" + std::to_string (i) + "=\"&lt;a/>\" ";
    return result;
}

struct Shape
{
    const char* name;
    std::string text;
};
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI framework;

    const Shape shapes[] = {
        { "a value nested 160,000 deep", oneValue (repeated ("&lt;a>", room)) },
        { "a value nested 64 deep, then 1 MiB of text",
          oneValue (repeated ("&lt;a>", 64 * 6) + repeated ("x", room - 64 * 13) + repeated ("&lt;/a>", 64 * 7)) },
        { "values that each hold XML", "<PROPERTIES>" + repeated ("<VALUE name=\"a\" val=\"&lt;a/>\"/>", room) + "</PROPERTIES>" },
        { "attributes that each hold XML", "<PROPERTIES><VALUE name=\"a\" " + manyAttributes() + "/></PROPERTIES>" },
        { "references to control characters", oneValue (repeated ("&#1;", room)) },
        { "a value's references to control characters", oneValue ("&lt;a b=&quot;" + repeated ("&amp;#1;", room - 30) + "&quot;/>") },
        { "white space before a value's '<'", oneValue (repeated ("&#12288;", room - 10) + "&lt;a/>") },
        { "ampersands", oneValue (repeated ("&amp;", room)) },
    };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ruzel-guard-bench", "");
    folder.createDirectory();
    const auto file = folder.getChildFile ("bench.settings");

    // The check alone, then the whole open: the check and, for a file it lets through, the
    // framework's own reading.
    std::printf ("%-48s %7s %9s %9s\n", "settings file", "kB", "check ms", "open ms");
    for (const auto& shape : shapes)
    {
        auto bestCheck = 1e9, bestOpen = 1e9;
        auto safe = false;
        for (int run = 0; run < 5; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            safe = ruzel::xmlTextIsSafe (shape.text.data(), shape.text.size(), ui::maxSettingsFileBytes,
                                         ruzel::XmlValues::mayHoldXml);
            bestCheck = std::min (bestCheck, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
        for (int run = 0; run < 3; ++run)
        {
            file.replaceWithData (shape.text.data(), shape.text.size());
            const auto start = std::chrono::steady_clock::now();
            const auto settings = ui::openGuardedSettings (file, {});
            bestOpen = std::min (bestOpen, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
            ui::takeDamagedSettingsFiles();
        }
        std::printf ("%-48s %7.0f %9.2f %9.2f  %s\n", shape.name, (double) shape.text.size() / 1024.0, bestCheck, bestOpen,
                     safe ? "read" : "moved aside");
    }

    folder.deleteRecursively();
    return 0;
}
