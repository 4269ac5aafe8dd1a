// Voicing of the series into note sets, and the hand-off of the voiced loop
// between the message thread and the audio thread.
#include "ChordsProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
using Notes = std::vector<int>;

Notes octaveList (int mask)
{
    Notes list;
    for (int bit = 0; bit < 3; ++bit)
        if ((mask & (1 << bit)) != 0)
            list.push_back (2 + bit);

    if (list.empty())
        list.push_back (3);
    return list;
}

int nearestDistance (int note, const Notes& others)
{
    int best = std::numeric_limits<int>::max();
    for (auto other : others)
        best = std::min (best, std::abs (note - other));
    return best;
}

// Voice-leading distance, counted both ways so that neither voicing can hide notes
// far from the other.
int leadingCost (const Notes& candidate, const Notes& previous)
{
    int cost = 0;
    for (auto note : candidate)
        cost += nearestDistance (note, previous);
    for (auto note : previous)
        cost += nearestDistance (note, candidate);
    return cost;
}

// The inversion nearest to the previous voicing; ties keep the earlier candidate,
// so root position wins a draw.
Notes smoothest (const Notes& rootPosition, const Notes& previous, int baseC)
{
    Notes best = rootPosition;
    int bestCost = leadingCost (best, previous);

    for (size_t k = 1; k < rootPosition.size(); ++k)
    {
        Notes inversion (rootPosition.begin() + (long) k, rootPosition.end());
        for (size_t i = 0; i < k; ++i)
            inversion.push_back (rootPosition[i] + 12);

        std::sort (inversion.begin(), inversion.end());

        while (inversion.front() - 12 >= baseC)
            for (auto& note : inversion)
                note -= 12;

        const int cost = leadingCost (inversion, previous);
        if (cost < bestCost)
        {
            best = std::move (inversion);
            bestCost = cost;
        }
    }

    return best;
}

Notes spread (const Notes& voicing, const Notes& octaves, bool open)
{
    const int base = octaves.front();
    const auto m = voicing.size();
    const auto n = octaves.size();
    Notes result;

    if (! open)
    {
        for (auto octave : octaves)
            for (auto note : voicing)
                result.push_back (note + 12 * (octave - base));
        return result;
    }

    for (size_t i = 0; i < m; ++i)
    {
        int raise = 0;
        if (n == 1)
            raise = (i % 2 == 1) ? 12 : 0;
        else if (m > 1)
        {
            const auto j = (size_t) std::round ((double) (n - 1) * (double) i / (double) (m - 1));
            raise = 12 * (octaves[j] - base);
        }
        result.push_back (voicing[i] + raise);
    }
    return result;
}
} // namespace

std::vector<ChordsProcessor::PlayChord> ChordsProcessor::voiceSeries (const std::vector<chords::Chord>& chordSeries,
                                                                      const VoicingSettings& settings)
{
    const auto octaveChoice = octaveList (settings.octaves);
    const int base = juce::jlimit (2, 4, octaveChoice.front());
    const int baseC = 12 * base + 12;

    std::vector<PlayChord> loop;
    loop.reserve (chordSeries.size());
    Notes previous;

    for (const auto& chord : chordSeries)
    {
        const int pc = chords::pcOf (chord.root);
        const int rootNote = pc + baseC;

        Notes voicing;
        for (const auto& tone : chords::chordTones (chord))
            voicing.push_back (rootNote + tone.semitones);

        if (settings.smooth && ! previous.empty())
            voicing = smoothest (voicing, previous, baseC);
        previous = voicing;

        auto notes = spread (voicing, octaveChoice, settings.open);

        if (settings.bass && ! notes.empty())
        {
            const int lowest = *std::min_element (notes.begin(), notes.end());
            int d = ((lowest - pc) % 12 + 12) % 12;
            if (d == 0)
                d = 12;
            notes.insert (notes.begin(), lowest - d);
        }

        PlayChord played;
        for (auto note : notes)
        {
            if (played.count >= (int) std::size (played.notes))
                break;
            if (note < 0 || note > 127)
                continue;
            if (std::find (played.notes, played.notes + played.count, note) != played.notes + played.count)
                continue;
            played.notes[played.count++] = note;
        }
        loop.push_back (played);
    }

    return loop;
}

void ChordsProcessor::updateLoop (bool restart)
{
    // Every series operation keeps the series within the room the audio thread's
    // loop has reserved.
    jassert (series.size() <= (size_t) maxSeriesLength);

    VoicingSettings settings;
    settings.octaves = octaves.load();
    settings.smooth = smoothVoicing.load();
    settings.open = openVoicing.load();
    settings.bass = bassNote.load();

    auto loop = voiceSeries (series, settings);

    {
        const juce::ScopedLock lock (loopLock);
        std::swap (pendingLoop, loop);
    }
    // The replaced loop is freed here, outside the lock the audio thread tries.

    if (restart)
        resetOnSwap.store (true);

    // Last, so a take that sees the loop also sees its restart request.
    pendingReady.store (true);
}

bool ChordsProcessor::takePendingLoop() noexcept
{
    if (! pendingReady.load())
        return false;

    const juce::ScopedTryLock lock (loopLock);
    if (! lock.isLocked())
        return false;

    // activeLoop keeps room for the longest series, so this copy does not allocate;
    // the bound keeps it so even if a longer loop were ever handed over.
    const auto count = std::min (pendingLoop.size(), activeLoop.capacity());
    activeLoop.assign (pendingLoop.begin(), pendingLoop.begin() + (std::ptrdiff_t) count);
    pendingReady.store (false);
    swapPending.store (false);
    return resetOnSwap.exchange (false);
}
