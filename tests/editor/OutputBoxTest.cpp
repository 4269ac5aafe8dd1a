/*
 * Tests of the editor's OUT combo box, which lists the built-in sounds under two headings and the
 * MIDI output devices under a MIDI heading. The `OutputBoxTest` fixture swaps the global MIDI
 * output lister and the processor's device opener for ones driven by its own `devices` and
 * `failing` fields, counts each listing, and restores the lister when destroyed. `itemsOf`
 * flattens the box into lines, `pick` selects an id with a synchronous change notification as a
 * user's pick would, and `output` reads the current choice back. Tests cover the listing,
 * selecting the current output without running the action, picks, polling every ninety ticks,
 * failing listings, an unplugged device, refreshes after outside changes and a popup left open
 * while the list changes. A gallery picture paints the open list.
 */
#include "EditorFixture.h"

#include "tests/support/SilentMidiPort.h"
#include "tests/ui/Gallery.h"
#include "editor/MidiOutputList.h"
#include "engine/OutputRouting.h"
#include "ui/HardwareLookAndFeel.h"

#include <set>
#include <stdexcept>

namespace
{
juce::MidiDeviceInfo device (const juce::String& name, const juce::String& identifier)
{
    // Built from the name first, then the identifier.
    return { name, identifier };
}

// The box's items as "# HEADING" and "<id> <text>" lines, in order.
juce::StringArray itemsOf (juce::ComboBox& box)
{
    juce::StringArray lines;
    // `true` searches submenus too, so headings and items appear in the order the popup would show
    // them.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        // A heading gives a line such as "# SYNTH", an item its id then text, such as "5 Piano".
        lines.add (item.isSectionHeader ? "# " + item.text : juce::String (item.itemID) + " " + item.text);
    }
    return lines;
}

// The ten sounds, ids 1 to 10, under their two headings; every box starts with these lines.
const juce::StringArray soundItems { "# SYNTH", "1 Warm Pad", "2 Soft Saw", "3 Pure Sine", "4 Triangle",
                                     "# INSTRUMENT", "5 Piano", "6 E-Piano", "7 Organ", "8 Strings",
                                     "9 Pluck", "10 Bells" };

// Device lines go after the sounds, e.g. `withDevices ({ "# MIDI", "100 Synth A" })`.
juce::StringArray withDevices (juce::StringArray extra)
{
    auto all = soundItems;
    all.addArray (extra);
    return all;
}

// The panel over a device layer of the test's own: the listing gives `devices` (or throws
// while `failing`), and any listed identifier opens as a SilentMidiPort.
struct OutputBoxTest : editortest::PanelTest
{
    // The lister counts every call and throws while `failing`. The opener gives a `SilentMidiPort`
    // only for a non-empty identifier that is currently listed, and returns null otherwise, as a
    // device that fails to open would.
    OutputBoxTest()
    {
        savedLister = ruzel::midiOutputLister();
        ruzel::midiOutputLister() = [this]
        {
            ++listings;
            if (failing)
                throw std::runtime_error ("device layer failed");
            return devices;
        };

        processor->midiTarget.opener = [this] (const juce::String& id) -> std::unique_ptr<ruzel::MidiOutputDevice>
        {
            for (const auto& d : devices)
                if (d.identifier == id && id.isNotEmpty())
                    return std::make_unique<SilentMidiPort>();
            return nullptr;
        };
    }

    ~OutputBoxTest() override
    {
        // The editor is closed first, then the saved lister is put back so later tests get it.
        closeEditor();
        ruzel::midiOutputLister() = savedLister;
    }

    // What the user's pick does: the box reports the change and the action runs.
    void pick (int id) { editor->outputBox.setSelectedId (id, juce::sendNotificationSync); }

    juce::String output() const
    {
        // The current choice as a string: "synth:organ", "piano", a device identifier, or "" when
        // nothing sounds.
        return ruzel::currentOutputChoice (processor->builtInSound, processor->flavour, processor->midiTarget);
    }

    // What both the lister and the opener see; tests reassign it between ticks.
    juce::Array<juce::MidiDeviceInfo> devices;
    bool failing = false;
    // Lets a test tell whether a poll listed the devices.
    int listings = 0;
    ruzel::MidiOutputLister savedLister;
};

// Device ids start at 100 in listing order. A nameless device gets no line but still uses its id,
// so Synth B stays 101 behind it, and a nameless device alone leaves a bare heading. `midiOutputs`
// holds every listed device, nameless ones too.
TEST_F (OutputBoxTest, ListsTheSoundsUnderTheirHeadingsAndTheDevicesUnderMidi)
{
    struct Case
    {
        const char* what;
        juce::Array<juce::MidiDeviceInfo> devices;
        juce::StringArray expected;
    };

    const Case cases[] {
        { "no device", {}, soundItems },
        { "two devices", { device ("Synth A", "a"), device ("Synth B", "b") },
          withDevices ({ "# MIDI", "100 Synth A", "101 Synth B" }) },
        { "a nameless device keeps its place", { device ("", "x"), device ("Synth B", "b") },
          withDevices ({ "# MIDI", "101 Synth B" }) },
        { "only a nameless device", { device ("", "x") }, withDevices ({ "# MIDI" }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        devices = c.devices;
        auto& e = openEditor();

        EXPECT_EQ (itemsOf (e.outputBox), c.expected);
        EXPECT_EQ (e.midiOutputs.size(), c.devices.size());
        // The start-up output is the piano.
        EXPECT_EQ (e.outputBox.getSelectedId(), 5);
        EXPECT_EQ (e.outputBox.getText(), "Piano");

        closeEditor();
    }
}

// The output is set before the editor exists, and the box must select the item matching it.
// "synth" is id 1; device "b" among two is 101; when two devices share "b", the later one, 101,
// wins; "" falls back to Warm Pad, 1.
TEST_F (OutputBoxTest, SelectsTheCurrentOutputByWhatItIsAndNeverRunsTheAction)
{
    struct Case
    {
        const char* what;
        juce::String output;
        juce::Array<juce::MidiDeviceInfo> devices;
        int expectedId;
    };

    const Case cases[] {
        { "a sound", "synth:organ", {}, 7 },
        { "the first sound", "synth", { device ("Synth A", "a") }, 1 },
        { "a device", "b", { device ("Synth A", "a"), device ("Synth B", "b") }, 101 },
        { "two devices share an identifier: the later wins", "b",
          { device ("One", "b"), device ("Two", "b") }, 101 },
        { "no output at all shows Warm Pad", "", { device ("Synth A", "a") }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        devices = c.devices;
        ruzel::applyOutputChoice (c.output, processor->builtInSound, processor->flavour, processor->midiTarget, true);
        ASSERT_EQ (output(), c.output);

        // A building that ran the action would reapply (and reopen) the output.
        int opened = 0;
        auto opener = processor->midiTarget.opener;
        // The wrapped opener counts opens: neither building the box at construction nor a later
        // `buildOutputBox` may open anything or change the output.
        processor->midiTarget.opener = [&] (const juce::String& id) { ++opened; return opener (id); };

        auto& e = openEditor();
        EXPECT_EQ (e.outputBox.getSelectedId(), c.expectedId);
        e.buildOutputBox();
        editortest::pump();
        EXPECT_EQ (e.outputBox.getSelectedId(), c.expectedId);
        EXPECT_EQ (opened, 0);
        EXPECT_EQ (output(), c.output);

        closeEditor();
        // Put back so the next case wraps the fixture's opener rather than this wrapper.
        processor->midiTarget.opener = opener;
    }
}

TEST_F (OutputBoxTest, APickMakesItsSoundOrDeviceTheOutput)
{
    // The nameless device takes id 100, so Synth A is 101 and Synth B 102.
    devices = { device ("", "nameless"), device ("Synth A", "a"), device ("Synth B", "b") };
    auto& e = openEditor();

    struct Case
    {
        int id;
        juce::String output;
        bool builtIn;
    };

    const Case cases[] {
        { 1, "synth", true },
        { 102, "b", false },
        { 4, "synth:triangle", true },
        { 101, "a", false },
        { 10, "synth:bells", true },
        { 5, "piano", true },
    };

    // A sound pick sets `builtInSound` and clears `deviceId`, e.g. id 4 gives "synth:triangle"; a
    // device pick clears `builtInSound` and sets `deviceId` to the device's identifier.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        pick (c.id);
        EXPECT_EQ (output(), c.output);
        EXPECT_EQ (processor->builtInSound.load(), c.builtIn);
        EXPECT_EQ (processor->midiTarget.deviceId, c.builtIn ? juce::String() : c.output);
    }

    // An id that names nothing (nothing selected) leaves the chords unheard.
    e.outputBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (output(), "");
    EXPECT_FALSE (processor->builtInSound.load());
    EXPECT_TRUE (processor->midiTarget.deviceId.isEmpty());
}

// Each step changes the listing; 89 ticks list nothing, and the 90th lists at least once, more
// when a changed list also triggers a rebuild. Ids follow the new order; a failing listing keeps
// the old lines. A renamed device with an unchanged identifier keeps its old name, since only
// identifiers are compared. Piano, id 5, stays selected throughout.
TEST_F (OutputBoxTest, FollowsTheDeviceListingsEveryNinetyTicks)
{
    auto& e = openEditor();
    ASSERT_EQ (itemsOf (e.outputBox), soundItems);

    struct Step
    {
        const char* what;
        juce::Array<juce::MidiDeviceInfo> devices;
        bool failing;
        juce::StringArray expected;
    };

    const Step steps[] {
        { "a device appears", { device ("Synth A", "a") }, false, withDevices ({ "# MIDI", "100 Synth A" }) },
        { "another joins in front", { device ("Synth B", "b"), device ("Synth A", "a") }, false,
          withDevices ({ "# MIDI", "100 Synth B", "101 Synth A" }) },
        { "a failing listing changes nothing", {}, true,
          withDevices ({ "# MIDI", "100 Synth B", "101 Synth A" }) },
        { "a renamed device is the same device", { device ("Synth B2", "b"), device ("Synth A", "a") }, false,
          withDevices ({ "# MIDI", "100 Synth B", "101 Synth A" }) },
        { "they swap places", { device ("Synth A", "a"), device ("Synth B", "b") }, false,
          withDevices ({ "# MIDI", "100 Synth A", "101 Synth B" }) },
        { "both vanish", {}, false, soundItems },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        devices = s.devices;
        failing = s.failing;

        const int before = listings;
        tick (89);
        EXPECT_EQ (listings, before);
        tick();
        EXPECT_GE (listings, before + 1);

        EXPECT_EQ (itemsOf (e.outputBox), s.expected);
        EXPECT_EQ (e.outputBox.getSelectedId(), 5);
    }
}

TEST_F (OutputBoxTest, ARebuildWhoseOwnListingFailsLeavesTheBoxWhole)
{
    devices = { device ("Synth A", "a") };
    auto& e = openEditor();
    pick (100);

    // The polling's listing sees a change; the rebuild's own listing then fails.
    devices = { device ("Synth B", "b") };
    // With `listings` reset to 0, the poll at tick 90 is call 1 and sees Synth B, a change; the
    // rebuild's own listing is call 2 and throws. The box then keeps Synth A, id 100 selected, and
    // `midiOutputs` keeps one entry.
    ruzel::midiOutputLister() = [this]
    {
        if (++listings % 2 == 0)
            throw std::runtime_error ("device layer failed");
        return devices;
    };
    listings = 0;
    tick (90);

    EXPECT_EQ (itemsOf (e.outputBox), withDevices ({ "# MIDI", "100 Synth A" }));
    EXPECT_EQ (e.outputBox.getSelectedId(), 100);
    EXPECT_EQ (e.midiOutputs.size(), 1);
}

TEST_F (OutputBoxTest, AnUnpluggedDeviceStaysTheOutputWhileTheBoxShowsWarmPad)
{
    devices = { device ("Synth A", "a") };
    auto& e = openEditor();
    pick (100);
    ASSERT_EQ (processor->midiTarget.deviceId, "a");

    devices = {};
    tick (90);

    // The box drops the device and shows Warm Pad, but the processor still targets "a" with no
    // built-in sound: only the display changed.
    EXPECT_EQ (itemsOf (e.outputBox), soundItems);
    EXPECT_EQ (e.outputBox.getSelectedId(), 1);
    EXPECT_EQ (e.outputBox.getText(), "Warm Pad");
    EXPECT_EQ (processor->midiTarget.deviceId, "a");
    EXPECT_FALSE (processor->builtInSound.load());

    // Picking the shown item again is no change; another pick first makes it one.
    pick (1);
    EXPECT_EQ (processor->midiTarget.deviceId, "a");
    pick (2);
    pick (1);
    EXPECT_EQ (output(), "synth");
}

// Every refresh brings the box into line with an output changed elsewhere (a loaded
// state), but a pick stays shown, even a device that did not open and so left no output.
TEST_F (OutputBoxTest, RefreshesShowAnOutputChangedElsewhereAndKeepAPick)
{
    devices = { device ("Synth A", "a"), device ("Broken", "broken") };
    auto opener = processor->midiTarget.opener;
    // "broken" never opens; the other devices go through the fixture's opener.
    processor->midiTarget.opener = [opener] (const juce::String& id) -> std::unique_ptr<ruzel::MidiOutputDevice>
    {
        return id == "broken" ? nullptr : opener (id);
    };
    auto& e = openEditor();

    pick (101);
    ASSERT_EQ (output(), "") << "the device did not open";
    // After the failed pick the output is "", yet a refresh keeps 101 shown rather than falling
    // back to Warm Pad.
    e.roll();  // a refresh
    EXPECT_EQ (e.outputBox.getSelectedId(), 101);

    struct Step
    {
        const char* what;
        juce::String output;
        int expectedId;
    };

    const Step steps[] {
        { "a sound", "synth:organ", 7 },
        { "a device", "a", 100 },
        { "the piano", "piano", 5 },
        { "no output", "", 1 },
    };

    // Each step changes the output outside the box. `setSeriesLength` starts a new generation, and
    // one tick brings the box to the matching id, with "" shown as Warm Pad, 1. The output is left
    // as set, showing that no action ran.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        ruzel::applyOutputChoice (step.output, processor->builtInSound, processor->flavour, processor->midiTarget, true);
        processor->setSeriesLength (processor->seriesLength);  // a new generation, as a loaded state makes
        tick();
        EXPECT_EQ (e.outputBox.getSelectedId(), step.expectedId);
        EXPECT_EQ (output(), step.output) << "no action ran";
    }
}

// The framework re-selects the picked item's id in whatever list the box holds when the
// popup closes, so a list rebuilt under an open popup could turn a pick into another device.
TEST_F (OutputBoxTest, NoRebuildUnderAnOpenPopupAndTheNextListingAfterItClosesCatchesUp)
{
    devices = { device ("Synth A", "a"), device ("Synth B", "b") };
    auto& e = openEditor();
    bool popupOpen = true;
    // The stub answers whether the OUT popup is open; while it says so, polls must not rebuild the
    // list.
    e.outputPopupOpen = [&] { return popupOpen; };
    const auto shownWhenOpened = itemsOf (e.outputBox);

    // The two devices swap places twice while the list is open.
    devices = { device ("Synth B", "b"), device ("Synth A", "a") };
    tick (90);
    EXPECT_EQ (itemsOf (e.outputBox), shownWhenOpened);
    tick (90);
    EXPECT_EQ (itemsOf (e.outputBox), shownWhenOpened);

    // The user picks Synth B as the open list shows it.
    popupOpen = false;
    pick (101);
    EXPECT_EQ (processor->midiTarget.deviceId, "b");

    // Closing the popup rebuilds nothing by itself: the next listing, 90 ticks on, does. It moves
    // Synth B to id 100 and keeps it selected, with the processor still on "b".
    tick (89);
    EXPECT_EQ (itemsOf (e.outputBox), shownWhenOpened);
    tick();
    EXPECT_EQ (itemsOf (e.outputBox), withDevices ({ "# MIDI", "100 Synth B", "101 Synth A" }));
    EXPECT_EQ (e.outputBox.getSelectedId(), 100);
    EXPECT_EQ (processor->midiTarget.deviceId, "b");
}

TEST_F (OutputBoxTest, TheListingWaitsForAPopupThatIsStillOpenWhenTheListChangesBack)
{
    devices = { device ("Synth A", "a") };
    auto& e = openEditor();
    bool popupOpen = true;
    e.outputPopupOpen = [&] { return popupOpen; };

    // Gone while the list is open, back by the listing after it closes: nothing to rebuild,
    // and a rebuild then would do no harm either.
    devices = {};
    tick (90);
    devices = { device ("Synth A", "a") };
    popupOpen = false;
    tick (90);
    EXPECT_EQ (itemsOf (e.outputBox), withDevices ({ "# MIDI", "100 Synth A" }));
    EXPECT_FALSE (e.outputRebuildWaiting);
}

//==============================================================================
// The OUT popup's item list, drawn with the look-and-feel's popup painters as the open
// list would draw it (an open popup needs a window manager this machine lacks).
void paintPopupList (juce::Graphics& g, juce::ComboBox& box, int width)
{
    // Row heights use the box's height as the standard item height and are summed before the
    // background is drawn, with a 4-pixel margin above and below. Headings use the section-header
    // painter; every item is drawn enabled and unhighlighted, ticked only when its id is the
    // selected one.
    auto& lnf = ui::hardwareLookAndFeel();
    const auto selectedId = box.getSelectedId();

    std::vector<std::pair<const juce::PopupMenu::Item*, int>> rows;
    int height = 0;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
    {
        int w = 0, h = 0;
        lnf.getIdealPopupMenuItemSize (it.getItem().text, it.getItem().isSeparator, box.getHeight(), w, h);
        rows.push_back ({ &it.getItem(), h });
        height += h;
    }

    lnf.drawPopupMenuBackground (g, width, height + 8);
    int y = 4;
    for (const auto& [item, h] : rows)
    {
        const juce::Rectangle<int> area (0, y, width, h);
        if (item->isSectionHeader)
            lnf.drawPopupMenuSectionHeader (g, area, item->text);
        else
            lnf.drawPopupMenuItem (g, area, false, true, false, item->itemID == selectedId, false,
                                   item->text, {}, nullptr, nullptr);
        y += h;
    }
}

const gallery::Image outPopup ("editor-out-popup", 240, 400, [] (juce::Graphics& g)
{
    ChordsProcessor processor;
    auto saved = ruzel::midiOutputLister();
    // Three listed devices, one nameless, so the MIDI section shows two lines; "synth:strings"
    // makes the Strings row the ticked one. The saved lister is restored after the editor is
    // destroyed.
    ruzel::midiOutputLister() = []
    {
        return juce::Array<juce::MidiDeviceInfo> { device ("IAC Driver Bus 1", "iac-1"), device ("", "hidden"),
                                                   device ("USB MIDI Keys", "usb-keys") };
    };
    ruzel::applyOutputChoice ("synth:strings", processor.builtInSound, processor.flavour, processor.midiTarget, true);
    editortest::setWalkthroughSeen (true);
    {
        ChordsEditor editor (processor);
        g.fillAll (juce::Colours::black);
        paintPopupList (g, editor.outputBox, 240);
    }
    ruzel::midiOutputLister() = saved;
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
});
} // namespace
