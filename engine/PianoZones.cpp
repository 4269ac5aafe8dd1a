#include "PianoZones.h"

#include <PianoData.h>

// Only our own callbacks are used; the header's stock ones would be unused statics.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

// The decode is most of the program's start, and it sits on the message thread before
// the window can open, so it is made quick in three ways, none of which changes a sample:
// - libvorbisfile decodes each recording straight into its zone's samples (the
//   framework's reader would copy every sample through a small buffer of its own);
// - the recordings are decoded side by side on a few threads; the calling thread takes
//   its share and returns only when all are done, so callers still see one decode that
//   is complete when the call returns;
// - all zones' samples live in one block, which the kernel may back with huge pages:
//   first touching 50 MB page by page costs more than the decoding itself.
namespace ruzel
{
namespace
{
// The embedded bytes of one recording, read in place by libvorbisfile.
struct MemoryCursor
{
    const char* data = nullptr;
    size_t size = 0, position = 0;
};

size_t readCallback (void* destination, size_t size, size_t count, void* source)
{
    auto& m = *static_cast<MemoryCursor*> (source);
    if (size == 0)
        return 0;
    const size_t bytes = std::min (size * count, m.size - m.position) / size * size;
    std::memcpy (destination, m.data + m.position, bytes);
    m.position += bytes;
    return bytes / size;
}

int seekCallback (void* source, ogg_int64_t offset, int whence)
{
    auto& m = *static_cast<MemoryCursor*> (source);
    if (whence == SEEK_CUR)
        offset += (ogg_int64_t) m.position;
    else if (whence == SEEK_END)
        offset += (ogg_int64_t) m.size;
    m.position = (size_t) std::clamp<ogg_int64_t> (offset, 0, (ogg_int64_t) m.size);
    return 0;
}

long tellCallback (void* source)
{
    return (long) static_cast<MemoryCursor*> (source)->position;
}

// One recording on its way into the table.
struct Recording
{
    int note = 0;
    bool hard = true;
    MemoryCursor bytes;
    OggVorbis_File file {};
    bool open = false;
    double sampleRate = 0.0;
    int length = 0;
    float* samples = nullptr;  // its place in the sample block
};

// The samples of every zone, in one block that lives as long as the table.
struct SampleBlock
{
    float* data = nullptr;
    size_t bytes = 0;

    ~SampleBlock() { std::free (data); }

    bool allocate (size_t numSamples)
    {
        if (numSamples == 0)
            return false;

        // Huge pages come in 2 MiB, aligned; the kernel only uses them when asked.
        constexpr size_t hugePage = (size_t) 2 << 20;
        bytes = (numSamples * sizeof (float) + hugePage - 1) / hugePage * hugePage;
        data = static_cast<float*> (std::aligned_alloc (hugePage, bytes));
       #if JUCE_LINUX && defined (MADV_HUGEPAGE)
        if (data != nullptr)
            madvise (data, bytes, MADV_HUGEPAGE);
       #endif
        return data != nullptr;
    }
};

// Runs job (0 .. count - 1) on this thread and a few others, each index once, and returns
// when every one has run. Jobs are taken in index order; with no other thread to be had,
// this thread runs them all.
void runShared (int count, const std::function<void (int)>& job)
{
    std::atomic<int> next { 0 };
    auto work = [&]
    {
        for (int i = next++; i < count; i = next++)
            job (i);
    };

    struct Helper final : juce::Thread
    {
        explicit Helper (std::function<void()> w) : juce::Thread ("Piano decode"), work (std::move (w)) {}
        void run() override { work(); }
        std::function<void()> work;
    };

    // Six threads in all: on an idle machine of eight cores the decode then takes about
    // a fifth of its time on one; more are hardly quicker and cost more CPU time.
    const int helpers = std::min ({ juce::SystemStats::getNumCpus() - 1, 5, count - 1 });
    std::vector<std::unique_ptr<Helper>> threads;
    for (int i = 0; i < helpers; ++i)
    {
        threads.push_back (std::make_unique<Helper> (work));
        if (! threads.back()->startThread())
            threads.pop_back();
    }

    work();
    for (auto& t : threads)
        t->waitForThreadToExit (-1);
}

void open (Recording& r)
{
    const ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };
    r.open = ov_open_callbacks (&r.bytes, &r.file, nullptr, 0, callbacks) == 0;
    if (! r.open)
        return;

    const auto* info = ov_info (&r.file, -1);
    r.sampleRate = info != nullptr ? (double) info->rate : 0.0;
    // An unknown length reads as none at all, as the framework's reader has it.
    r.length = std::max (0, (int) (juce::uint32) ov_pcm_total (&r.file, -1));
}

// The whole recording, its first channel, from the first sample; whatever the stream
// does not deliver stays silent.
void decode (Recording& r)
{
    int got = 0;
    while (got < r.length)
    {
        float** channels = nullptr;
        int bitstream = 0;
        const auto n = (int) ov_read_float (&r.file, &channels, r.length - got, &bitstream);
        if (n <= 0)
            break;
        std::memcpy (r.samples + got, channels[0], (size_t) n * sizeof (float));
        got += n;
    }
    if (got < r.length)
        std::fill (r.samples + got, r.samples + r.length, 0.0f);
}

void decodeInto (std::vector<PianoZone>& table, SampleBlock& block)
{
    std::vector<Recording> recordings;
    recordings.reserve ((size_t) PianoData::namedResourceListSize);

    for (int i = 0; i < PianoData::namedResourceListSize; ++i)
    {
        const juce::String name (PianoData::namedResourceList[i]);
        int size = 0;
        const auto* data = PianoData::getNamedResource (PianoData::namedResourceList[i], size);
        const int note = name.retainCharacters ("0123456789").getIntValue();

        if (data == nullptr || size < 1 || note < 1 || note > 127)
            continue;

        Recording r;
        r.note = note;
        r.hard = ! name.containsIgnoreCase ("soft");
        r.bytes = { data, (size_t) size, 0 };
        recordings.push_back (r);
    }

    const int count = (int) recordings.size();
    runShared (count, [&] (int i) { open (recordings[(size_t) i]); });

    size_t total = 0;
    for (const auto& r : recordings)
        if (r.open && r.sampleRate > 0.0)
            total += (size_t) r.length;

    const bool oneBlock = block.allocate (total);

    // Each zone made in list order, its samples' place fixed before any decoding starts.
    size_t offset = 0;
    std::vector<int> zoneOf ((size_t) count, -1);
    for (int i = 0; i < count; ++i)
    {
        auto& r = recordings[(size_t) i];
        if (! r.open || r.sampleRate <= 0.0)
            continue;

        PianoZone zone;
        zone.note = r.note;
        zone.hard = r.hard;
        zone.sampleRate = r.sampleRate;
        if (oneBlock && r.length >= 1)
        {
            r.samples = block.data + offset;
            offset += (size_t) r.length;
            zone.samples.setDataToReferTo (&r.samples, 1, r.length);
        }
        else
        {
            zone.samples.setSize (1, r.length);
            r.samples = zone.samples.getWritePointer (0);
        }

        zoneOf[(size_t) i] = (int) table.size();
        table.push_back (std::move (zone));
    }

    // Longest first, so that no thread is left with a long one at the end.
    std::vector<int> order ((size_t) count);
    for (int i = 0; i < count; ++i)
        order[(size_t) i] = i;
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b)
                      { return recordings[(size_t) a].length > recordings[(size_t) b].length; });

    runShared (count, [&] (int k)
    {
        auto& r = recordings[(size_t) order[(size_t) k]];
        if (zoneOf[(size_t) order[(size_t) k]] >= 0)
            decode (r);
        if (r.open)
            ov_clear (&r.file);
    });

    std::sort (table.begin(), table.end(),
               [] (const PianoZone& a, const PianoZone& b) { return a.note < b.note; });
}
} // namespace

const std::vector<PianoZone>& pianoZones()
{
    // The block is made before the table and so outlives it.
    static SampleBlock block;
    static std::vector<PianoZone> table;
    static std::once_flag decoded;
    std::call_once (decoded, [] { decodeInto (table, block); });
    return table;
}

const PianoZone* pickZone (const std::vector<PianoZone>& table, int note, float velocity) noexcept
{
    const bool wantHard = velocity >= 80.0f / 127.0f;

    const PianoZone* wanted = nullptr;
    const PianoZone* other = nullptr;
    int wantedDistance = 0, otherDistance = 0;

    for (const auto& zone : table)
    {
        const int distance = std::abs (zone.note - note);
        auto& best = zone.hard == wantHard ? wanted : other;
        auto& bestDistance = zone.hard == wantHard ? wantedDistance : otherDistance;

        // Ascending notes and a strict comparison: the lower of two equals wins.
        if (best == nullptr || distance < bestDistance)
        {
            best = &zone;
            bestDistance = distance;
        }
    }

    return wanted != nullptr ? wanted : other;
}

const PianoZone* pickZone (int note, float velocity)
{
    return pickZone (pianoZones(), note, velocity);
}
} // namespace ruzel
