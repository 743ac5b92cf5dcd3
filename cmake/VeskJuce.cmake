# JUCE's modules compiled once into a static library that every target of the
# project links, so that the deliverables, tests and benchmarks share one
# build of the framework with one set of configuration flags.

set(VESK_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

include(${CMAKE_CURRENT_LIST_DIR}/VeskWindows.cmake)

function(vesk_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags)
    target_compile_definitions(${name}
        PUBLIC ${VESK_JUCE_DEFINITIONS} ${ARG_DEFINITIONS}
        INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name}
        INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    if(UNIX AND NOT APPLE AND NOT WIN32)
        # Debian's JUCE takes these codecs and image libraries from the system.
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(VESK_SYSLIBS REQUIRED IMPORTED_TARGET flac ogg vorbis vorbisenc vorbisfile libpng libjpeg zlib)
        target_link_libraries(${name} PUBLIC PkgConfig::VESK_SYSLIBS)
    elseif(WIN32)
        target_link_libraries(${name} PUBLIC vesk_windows_syslibs)
    endif()
endfunction()

vesk_add_juce_library(vesk_juce
    MODULES
        juce::juce_core juce::juce_events juce::juce_data_structures
        juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
        juce::juce_audio_basics juce::juce_audio_processors
        juce::juce_audio_devices juce::juce_audio_utils juce::juce_audio_formats)

function(vesk_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra)
    endif()
endfunction()
