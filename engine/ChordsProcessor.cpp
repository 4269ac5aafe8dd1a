#include "ChordsProcessor.h"

#include "../editor/ChordsEditor.h"
#include "OutputRouting.h"
#include "StartupPresets.h"

ChordsProcessor::ChordsProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // The audio thread copies into this on every take; keeping room for the longest
    // series means a take never allocates.
    activeLoop.reserve (maxSeriesLength);
    // Room for many strikes' worth of events, so a block never grows it.
    blockEvents.ensureSize (4096);

    random.setSeedRandomly();

    // The piano is decoded here, on the message thread, before any audio block.
    ruzel::applyOutputChoice (ruzel::settings::output.fallback, builtInSound, flavour, midiTarget, true);

    rollSeries();
    startTimer (50);

    startWithPose (ui::screenshotPose());
}

ChordsProcessor::~ChordsProcessor() = default;

//==============================================================================
const juce::String ChordsProcessor::getName() const { return "Ruzel Tarvolin"; }
double ChordsProcessor::getTailLengthSeconds() const { return 0.0; }
bool ChordsProcessor::acceptsMidi() const { return true; }
bool ChordsProcessor::producesMidi() const { return true; }
juce::AudioProcessorEditor* ChordsProcessor::createEditor() { return new ChordsEditor (*this); }
bool ChordsProcessor::hasEditor() const { return true; }
int ChordsProcessor::getNumPrograms() { return 1; }
int ChordsProcessor::getCurrentProgram() { return 0; }
void ChordsProcessor::setCurrentProgram (int) {}
const juce::String ChordsProcessor::getProgramName (int) { return {}; }
void ChordsProcessor::changeProgramName (int, const juce::String&) {}

bool ChordsProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

//==============================================================================
chords::RollOptions ChordsProcessor::rollOptions() const noexcept
{
    chords::RollOptions options;
    options.simplify = simplify;
    options.sevenths = useSevenths;
    options.sus = sus;
    options.ninths = ninths;
    return options;
}

void ChordsProcessor::keepHeardSeries()
{
    if (! playing.load())
        return;

    // Only the first unheard change saves what is sounding, so a revert after
    // several rolls still goes back to the series the player heard.
    if (! swapPending.load())
    {
        seriesBeforeRoll = series;
        swapPending.store (true);
    }
    lastRollWasAuto = autoRolling;
}

void ChordsProcessor::trimHistory()
{
    size_t total = 0;
    for (const auto& entry : history)
        total += entry.size();

    while (total > historyChordLimit && history.size() >= 2)
    {
        total -= history.back().size();
        history.pop_back();
    }
}

void ChordsProcessor::rollSeries()
{
    ++rollCount;
    keepHeardSeries();

    if (! series.empty())
    {
        history.push_front (series);
        trimHistory();
    }

    const auto options = rollOptions();
    std::vector<chords::Chord> next;
    next.reserve ((size_t) seriesLength);

    for (int i = 0; i < seriesLength; ++i)
    {
        const bool keep = i < maxSeriesLength && pins[i] && (size_t) i < series.size();
        next.push_back (keep ? series[(size_t) i] : chords::roll (random, options));
    }

    series = std::move (next);
    stash.clear();

    updateLoop (true);
    ++seriesGeneration;
}

void ChordsProcessor::setSeriesLength (int n)
{
    keepHeardSeries();

    seriesLength = ruzel::settings::seriesLength.clamp (n);

    // Dropped chords go to the front of the stash in series order, so the next
    // lengthening brings them back in their old order. One block insert keeps a
    // huge restored series from costing a quadratic number of moves.
    if ((int) series.size() > seriesLength)
    {
        stash.insert (stash.begin(), series.begin() + seriesLength, series.end());
        series.resize ((size_t) seriesLength);
    }

    while ((int) series.size() < seriesLength)
    {
        if (stash.empty())
        {
            series.push_back (chords::roll (random, rollOptions()));
        }
        else
        {
            series.push_back (stash.front());
            stash.erase (stash.begin());
        }
    }

    updateLoop (true);
    ++seriesGeneration;
}

void ChordsProcessor::revertPendingSwap()
{
    // Undo the history push of a single roll; after several rolls the front entry
    // is an unheard roll and stays.
    if (! history.empty() && history.front() == seriesBeforeRoll)
        history.pop_front();

    if (! seriesBeforeRoll.empty())
    {
        series = seriesBeforeRoll;
        seriesLength = ruzel::settings::seriesLength.clamp ((int) series.size());
    }

    updateLoop (true);
    swapPending.store (false);
    ++seriesGeneration;
}

bool ChordsProcessor::pickFromHistory (int index)
{
    if (index < 0 || index >= (int) history.size())
        return false;

    keepHeardSeries();

    auto picked = history[(size_t) index];

    if (! series.empty())
        history.push_front (series);

    series = std::move (picked);
    seriesLength = ruzel::settings::seriesLength.clamp ((int) series.size());
    std::fill (std::begin (pins), std::end (pins), false);
    stash.clear();
    trimHistory();

    updateLoop (true);
    ++seriesGeneration;
    return true;
}

void ChordsProcessor::togglePin (int slot)
{
    if (slot < 0 || slot >= maxSeriesLength)
        return;

    pins[slot] = ! pins[slot];

    const bool justPinned = pins[slot];
    if (justPinned && playing.load() && swapPending.load() && slot == displayChordIndex.load()
        && (size_t) slot < seriesBeforeRoll.size() && (size_t) slot < series.size())
    {
        series[(size_t) slot] = seriesBeforeRoll[(size_t) slot];
        updateLoop (true);
    }

    ++seriesGeneration;
}

void ChordsProcessor::timerCallback()
{
    if (autoRollRequest.exchange (false) && playing.load())
    {
        autoRolling = true;
        rollSeries();
        autoRolling = false;
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ChordsProcessor();
}
