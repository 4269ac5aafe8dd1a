#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's palette. Fixed for the life of the program; views take their colours
// from here rather than inventing their own.
namespace ui::colors
{
inline const juce::Colour background { 0xff0a0a0fu };
inline const juce::Colour panel      { 0xff12121au };
inline const juce::Colour control    { 0xff22222fu };
inline const juce::Colour border     { 0xff2a2a3au };
inline const juce::Colour text       { 0xffe8e8f0u };
inline const juce::Colour secondary  { 0xff8888a0u };
inline const juce::Colour purple     { 0xff7c3aedu };
inline const juce::Colour cyan       { 0xff06b6d4u };
inline const juce::Colour amber      { 0xfff59e0bu };
inline const juce::Colour green      { 0xff10b981u };
inline const juce::Colour red        { 0xffef4444u };
inline const juce::Colour playing    { 0xff22c55eu };
inline const juce::Colour ice        { 0xff9bdcf0u };
} // namespace ui::colors

// The shades of the hardware look, grouped by what they paint. Translucent whites and
// blacks are highlights and shadows laid over whatever lies beneath.
namespace ui::hw
{
// The dark one-pixel outline of metal, plates and key faces.
inline const juce::Colour metalLine { 0xff0b0c0eu };
// LED green, also the accent of the history's arrow keys.
inline const juce::Colour led = colors::green;

// Fully clear; the end of a gradient that fades out.
inline const juce::Colour clear      { 0x00000000u };
inline const juce::Colour clearWhite { 0x00ffffffu };

// A stop of a gradient: its position 0..1 and colour.
struct ColourStop
{
    double position;
    juce::Colour colour;
};

// Panel text: set over a dark copy one pixel right and down.
inline const juce::Colour textShadow  { 0xcc000000u };
inline const juce::Colour plateLabel  { 0xffc2c5d0u };  // section plate names
inline const juce::Colour labelText   { 0xff868ba0u };  // control labels, the lesson card's header
inline const juce::Colour titleText   { 0xff9297a8u };
inline const juce::Colour playingWord { 0xff9fe6b6u };
inline const juce::Colour stoppedWord { 0xff7f8496u };
inline const juce::Colour switchLabel { 0xffaeb2c0u };  // slide switch captions
inline const juce::Colour chevron     { 0xff7f8496u };  // the drop-down mark of a combo box

// Metal, plate style: shaded top to bottom.
inline const juce::Colour plateTop       { 0xff2b2f38u };
inline const juce::Colour plateMiddle    { 0xff1d2025u };  // at 0.46
inline const juce::Colour plateBottom    { 0xff141519u };
inline const juce::Colour plateSheen     { 0x06ffffffu };
inline const juce::Colour plateTopLine   { 0x1cffffffu };
inline const juce::Colour plateFootLine  { 0x80000000u };

// Metal, panel style: the brushed bands across the width, first and last at the ends.
inline const ColourStop panelBands[] {
    { 0.0, juce::Colour (0xff131417u) }, { 0.13, juce::Colour (0xff23262cu) }, { 0.27, juce::Colour (0xff363c48u) },
    { 0.39, juce::Colour (0xff424b5du) }, { 0.51, juce::Colour (0xff23262cu) }, { 0.64, juce::Colour (0xff373d48u) },
    { 0.75, juce::Colour (0xff3c4351u) }, { 0.89, juce::Colour (0xff202226u) }, { 1.0, juce::Colour (0xff161719u) },
};
inline const juce::Colour panelSheenLeft   { 0x04ffffffu };
inline const juce::Colour panelSheenBlue   { 0x05b0c6ecu };
inline const juce::Colour panelSheenRight  { 0x05ffffffu };
inline const juce::Colour panelAcrossPeak  { 0x03ffffffu };  // at 0.42 of the sweep across
inline const juce::Colour panelAcrossTail  { 0x01ffffffu };  // at 0.7
inline const juce::Colour panelDownTop     { 0x03ffffffu };
inline const juce::Colour panelDownBottom  { 0x01ced8eeu };
inline const juce::Colour panelFootShade   { 0x66000000u };
// The bright line along a raised top edge: panel metal and unlit key faces.
inline const juce::Colour topEdgeLight     { 0x24ffffffu };

// Key faces.
inline const juce::Colour keyFaceLight      { 0xff30323au };
inline const juce::Colour keyFaceMiddle     { 0xff23252bu };
inline const juce::Colour keyFaceDark       { 0xff191a1eu };
inline const juce::Colour keyCaption        { 0xffc0c4d0u };  // unlit; also the history's arrow marks
inline const juce::Colour keyCaptionHover   { 0xffe8eaf1u };
inline const juce::Colour keyCaptionOnBright { 0xff07120du }; // lit in a bright accent
inline const juce::Colour keyCaptionOnDark  { 0xffd6d9e4u };  // lit in a dark accent
inline const juce::Colour keyFootShade      { 0x47000000u };  // the front of a lit key, of an ivory
inline const juce::Colour litKeyTopLine     { 0x8cffffffu };
inline const juce::Colour clickAccent       { 0xffc8ccd8u };  // the Click key and its glow
inline const juce::Colour transportArrow    { 0xff66d78fu };

// Recessed wells.
inline const juce::Colour wellTop         { 0xff101114u };
inline const juce::Colour wellBottom      { 0xff1a1b20u };
inline const juce::Colour wellTopShadow   { 0x8c000000u };
inline const juce::Colour wellBottomLight { 0x0affffffu };  // also under the keybed

// Slider thumbs and the slide switch.
inline const juce::Colour thumbTop        { 0xff4a4d55u };
inline const juce::Colour thumbBottom     { 0xff131418u };
inline const juce::Colour thumbHighlight  { 0x59ffffffu };
inline const juce::Colour switchKnobLight { 0xff4d5058u };
inline const juce::Colour switchKnobMid   { 0xff2a2c31u };  // at 0.6
inline const juce::Colour switchKnobDark  { 0xff16171bu };
inline const juce::Colour switchKnobShadow { 0x80000000u };
inline const juce::Colour switchPillLine  { 0x4c000000u };

// The LED read-out of the tempo.
inline const juce::Colour readoutTop      { 0xff031e15u };
inline const juce::Colour readoutBottom   { 0xff06120du };
inline const juce::Colour readoutDeep     { 0xff010b08u };
inline const juce::Colour readoutGlare    { 0x1affffffu };
inline const juce::Colour readoutRim      { 0xb2000000u };
inline const juce::Colour readoutDigits   { 0xff4dcba1u };
inline const juce::Colour readoutBarTrack { 0x73000000u };
inline const juce::Colour readoutScanline { 0x2e000000u };

// Knobs: body, skirt and cap, each shaded from a light spot above the centre.
inline const ColourStop knobBody[] { { 0.0, juce::Colour (0xff0c0d10u) }, { 0.7, juce::Colour (0xff17181cu) }, { 1.0, juce::Colour (0xff26282eu) } };
inline const ColourStop knobSkirt[] { { 0.0, juce::Colour (0xff3a3d44u) }, { 0.42, juce::Colour (0xff26282du) },
                                      { 0.72, juce::Colour (0xff191a1eu) }, { 1.0, juce::Colour (0xff101114u) } };
inline const ColourStop knobCap[] { { 0.0, juce::Colour (0xff33363du) }, { 0.7, juce::Colour (0xff202226u) }, { 1.0, juce::Colour (0xff16171bu) } };
inline const juce::Colour knobTrack       { 0x80000000u };
inline const juce::Colour knobTicks       { 0x38ffffffu };  // also the skirt's highlight
inline const juce::Colour knobSkirtShadow { 0x4c000000u };
inline const juce::Colour knobSkirtShade  { 0x59000000u };  // also its lower edge
inline const juce::Colour knobKnurl       { 0x1affffffu };
inline const juce::Colour knobCapShadow   { 0x66000000u };
inline const juce::Colour knobCapRim      { 0x2effffffu };

// LED bezels and screws.
inline const juce::Colour bezelLight { 0xff3a3d44u };
inline const juce::Colour bezelDark  { 0xff202226u };  // also the screw dome's middle
inline const juce::Colour rimShadow  { 0x99000000u };  // around LEDs, screws and the meter
inline const juce::Colour screwLight { 0xff3d4046u };
inline const juce::Colour screwDark  { 0xff0d0e11u };
inline const juce::Colour screwSlot  { 0xa6000000u };

// The keybed.
inline const juce::Colour keybedTop       { 0xff0c0d10u };
inline const juce::Colour keybedBottom    { 0xff16171bu };
inline const juce::Colour keybedTopShadow { 0x99000000u };
inline const juce::Colour ivoryTop        { 0xffcfd2dcu };
inline const juce::Colour ivoryMiddle     { 0xffa9adbbu };  // at 0.68
inline const juce::Colour ivoryBottom     { 0xff8b8f9eu };
inline const juce::Colour ebonyTop        { 0xff26282du };
inline const juce::Colour ebonyBottom     { 0xff0c0d10u };
inline const juce::Colour litIvoryEdge    { 0xb2ffffffu };
inline const juce::Colour keyEdge         { 0x99ffffffu };  // an ivory's, a lit ebony's top edge
inline const juce::Colour ebonyShadow     { 0xb2000000u };

// The panel's meter.
inline const juce::Colour meterWell  { 0xff0a0b0du };
inline const juce::Colour segmentOff { 0xff1e2733u };

// Chord cards and the MONITOR glass.
inline const juce::Colour glassSheen  { 0x14ffffffu };  // the diagonal sheen over a card or the glass
inline const juce::Colour caseRim     { 0xb2000000u };  // the dark outline of a card or the glass
inline const juce::Colour cardTopShade { 0x73000000u };
inline const juce::Colour eyeSlashEdge { 0xbf000000u };
inline const juce::Colour monitorCover { 0x9e000000u };  // over the keys while the notes are hidden
inline const juce::Colour cardTop     { 0xff17131fu };
inline const juce::Colour cardBottom  { 0xff0c0910u };
inline const juce::Colour cardDimText { 0xff6b6f80u };  // what an unlit name and eye fade toward
inline const juce::Colour pinRing     { 0xff4a4d58u };
inline const juce::Colour glassTop    { 0xff140f1eu };
inline const juce::Colour glassBottom { 0xff0a070fu };

// The history strip.
inline const juce::Colour historyName  { 0xffc8ccd8u };
inline const juce::Colour historyEmpty { 0xcc868ba0u };
inline const juce::Colour historyHover { 0x0fffffffu };  // under the roll beneath the mouse; also the separator's light side
inline const juce::Colour historySeparator { 0x80000000u };

// Overlays: the lesson's shade, the About box's backdrop and the wordmark's shadow.
inline const juce::Colour tourShade      { 0xbd000000u };
inline const juce::Colour aboutTop       { 0xff23232au };
inline const juce::Colour wordmarkShadow { 0x59000000u };
} // namespace ui::hw
