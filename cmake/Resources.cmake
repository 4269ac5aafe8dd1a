# Embedded resources. The piano recordings are listed in ascending note order,
# hard layer before soft, which is the order the decoder walks them in.
set(RUZEL_PIANO_BOTH 21 24 27 30 33 36 39 42 48 51 54 57 63 66 69 72 75 78 81 84 87 90 93 96 99 102 105 108)
set(RUZEL_PIANO_HARD_ONLY 23 35 47 59 71 83 95 107)
set(RUZEL_PIANO_SOFT_ONLY 45 60)

set(ruzel_piano_files)
foreach(note RANGE 1 127)
    set(padded "00${note}")
    string(LENGTH "${padded}" len)
    math(EXPR start "${len} - 3")
    string(SUBSTRING "${padded}" ${start} 3 padded)
    if(note IN_LIST RUZEL_PIANO_BOTH OR note IN_LIST RUZEL_PIANO_HARD_ONLY)
        list(APPEND ruzel_piano_files "${CMAKE_CURRENT_LIST_DIR}/../resources/piano/p${padded}_hard.ogg")
    endif()
    if(note IN_LIST RUZEL_PIANO_BOTH OR note IN_LIST RUZEL_PIANO_SOFT_ONLY)
        list(APPEND ruzel_piano_files "${CMAKE_CURRENT_LIST_DIR}/../resources/piano/p${padded}_soft.ogg")
    endif()
endforeach()

juce_add_binary_data(RuzelPianoData
    HEADER_NAME PianoData.h
    NAMESPACE PianoData
    SOURCES ${ruzel_piano_files})

juce_add_binary_data(RuzelBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/../resources/SpaceGroteskMedium.ttf
        ${CMAKE_CURRENT_LIST_DIR}/../resources/logo.png)

set_target_properties(RuzelPianoData RuzelBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)

# A test or benchmark program that links the app's shared-code library (JUCE is
# compiled once, there), so it needs that library's include paths and JUCE
# configuration too, and includes by paths from the top of the checkout.
function(ruzel_link_shared_code target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:RuzelTarvolin,INCLUDE_DIRECTORIES>
        ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:RuzelTarvolin,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE RuzelTarvolin)
endfunction()

# JUCE's recommended warnings, applied to the program's own sources only, with the
# framework's headers treated as system headers so their warnings stay out.
function(ruzel_apply_own_warnings target)
    get_target_property(flags juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(src IN LISTS sources)
        if(NOT IS_ABSOLUTE "${src}")
            set(src "${source_dir}/${src}")
        endif()
        if(src MATCHES "/(engine|ui|editor|tests|bench)/")
            set_property(SOURCE "${src}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${flags})
        endif()
    endforeach()
    target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
endfunction()
