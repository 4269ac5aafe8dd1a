# The program's own sources, shared by the app and the tests.
set(RUZEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../engine/Chords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/ChordsProcessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/Voicing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/PianoZones.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/SoundEngine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/OutputRouting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/MidiOutputTarget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/LoopClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/SavedState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/StartupPresets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../editor/ChordsEditor.cpp)
