# The program's own sources, shared by the app and the tests.
set(RUZEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../engine/Chords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/ChordsProcessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/Voicing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/Fonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/HardwarePrimitives.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/BrushedMetal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/Keybed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/Knob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/HardwareLookAndFeel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/UpdateCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/Preferences.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/FrameAnimator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../ui/AnimatedButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../editor/ChordsEditor.cpp)
