// Prints what the program's own start costs on this machine, phase by phase, in the order
// the standalone wrapper runs them: the framework's start, the piano decode (the first
// processor's constructor does it), the rest of the processor's construction, the
// editor's construction and its first full paint at the default size. The wrapper's own
// work (device set-up, the window) is not here: tools/time-startup.sh times the whole
// start of the built app.
//
// Every phase but the framework's is a first time in its process (the decode runs once
// per process, fonts and the logo are loaded once), so each start is a fresh process:
// the program runs itself that many times and prints, per phase, the median and the
// spread of the wall time and of the process's CPU time (all its threads).
//
//   RuzelStartupBench [starts]    5 starts unless told
//   RuzelStartupBench --once      one start, its figures as "phase wall cpu" lines
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ChordsEditor.h"
#include "engine/ChordsProcessor.h"
#include "engine/PianoZones.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace
{
const char* const phases[] = { "framework", "decode", "processor", "editor", "paint" };

const char* const phaseLabels[] = {
    "framework start (messages, desktop)",
    "piano decode",
    "processor construction, zones decoded",
    "editor construction",
    "first full paint, 1000 x 726",
};

struct Stopwatch
{
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();

    // Prints the time since the last lap as "name wall-ms cpu-ms" and starts the next.
    void lap (const char* name)
    {
        const auto nowWall = std::chrono::steady_clock::now();
        const auto nowCpu = std::clock();
        std::printf ("%s %.3f %.3f\n", name,
                     std::chrono::duration<double, std::milli> (nowWall - wall).count(),
                     1000.0 * (double) (nowCpu - cpu) / CLOCKS_PER_SEC);
        wall = nowWall;
        cpu = nowCpu;
    }
};

int oneStart()
{
    Stopwatch watch;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Desktop::getInstance();  // the wrapper's window system is up before the processor
    watch.lap (phases[0]);

    {
        ruzel::pianoZones();
        watch.lap (phases[1]);

        ChordsProcessor processor;
        watch.lap (phases[2]);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        watch.lap (phases[3]);

        // The window's first paint: the whole editor into an opaque image of its size.
        juce::Image target (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g (target);
            editor->paintEntireComponent (g, true);
        }
        watch.lap (phases[4]);

        editor.reset();
    }

    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    return 0;
}

struct Spread
{
    double median, low, high;
};

Spread spreadOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return { values[values.size() / 2], values.front(), values.back() };
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String arg = argc > 1 ? juce::String (argv[1]) : juce::String();
    if (arg == "--once")
        return oneStart();

    const int starts = juce::jmax (1, arg.isEmpty() ? 5 : arg.getIntValue());
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    std::map<juce::String, std::vector<double>> wall, cpu;
    for (int i = 0; i < starts; ++i)
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { self, "--once" }))
        {
            std::fprintf (stderr, "cannot start %s\n", self.toRawUTF8());
            return 1;
        }
        const auto output = child.readAllProcessOutput();
        if (! child.waitForProcessToFinish (60000) || child.getExitCode() != 0)
        {
            std::fprintf (stderr, "a start failed:\n%s\n", output.toRawUTF8());
            return 1;
        }
        for (const auto& line : juce::StringArray::fromLines (output))
        {
            const auto fields = juce::StringArray::fromTokens (line, false);
            if (fields.size() == 3)
            {
                wall[fields[0]].push_back (fields[1].getDoubleValue());
                cpu[fields[0]].push_back (fields[2].getDoubleValue());
            }
        }
    }

    std::printf ("Start-up phases, %d fresh processes: median (lowest-highest), ms\n", starts);
    std::printf ("  %-40s %26s %26s\n", "", "wall", "CPU, all threads");
    double wallSum = 0.0, cpuSum = 0.0;
    for (size_t p = 0; p < std::size (phases); ++p)
    {
        if (wall[phases[p]].size() != (size_t) starts)
        {
            std::fprintf (stderr, "phase %s missing from a start\n", phases[p]);
            return 1;
        }
        const auto w = spreadOf (wall[phases[p]]);
        const auto c = spreadOf (cpu[phases[p]]);
        wallSum += w.median;
        cpuSum += c.median;
        std::printf ("  %-40s %8.1f (%7.1f-%7.1f) %8.1f (%7.1f-%7.1f)\n",
                     phaseLabels[p], w.median, w.low, w.high, c.median, c.low, c.high);
    }
    std::printf ("  %-40s %8.1f %18s %8.1f\n", "sum of the medians", wallSum, "", cpuSum);
    return 0;
}
