# Windows-only parts of the build, used when cross-building the 64-bit
# Windows deliverables with cmake/mingw-w64-x86_64.toolchain.cmake.
#
# Debian's JUCE is patched to use the system's zlib, libpng and libjpeg in
# place of the copies JUCE normally carries. For Windows, zlib comes from
# Debian's MinGW zlib; there is no Windows libpng or libjpeg, so JUCE compiles
# against the build machine's headers and links the stubs in platform/windows,
# which make every PNG/JPEG decode fail cleanly. The instrument draws its
# interface itself and loads no images, so nothing is lost. FLAC and Ogg
# Vorbis are switched off: the instrument reads no audio files.

if(NOT WIN32)
    return()
endif()

list(APPEND VESK_JUCE_DEFINITIONS JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)

# glibc's headers give M_PI and friends even in strict C++17; MinGW's only
# with this, so code that builds on Linux keeps building here.
list(APPEND VESK_JUCE_DEFINITIONS _USE_MATH_DEFINES)

# The unit tests and benchmarks run on the build machine only; the Windows
# build adds its own probe (tests/windows) instead.
set(VESK_BUILD_TESTS OFF CACHE BOOL "Build the unit and hosted tests" FORCE)
set(VESK_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks and the render tool" FORCE)

# Copy just the image-library headers (not the whole of /usr/include, whose
# glibc headers must never meet the MinGW ones) into a folder of the build.
set(VESK_IMAGE_HEADER_DIR ${CMAKE_BINARY_DIR}/vesk_image_headers)
foreach(header png.h pngconf.h pnglibconf.h jpeglib.h jmorecfg.h jerror.h jpegint.h jconfig.h)
    string(MAKE_C_IDENTIFIER "VESK_HOST_${header}" var)
    find_file(${var} ${header}
        PATHS /usr/include
        PATH_SUFFIXES libpng16 ${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${var})
        message(FATAL_ERROR "${header} not found on the build machine: install libpng-dev and libjpeg-dev")
    endif()
    configure_file(${${var}} ${VESK_IMAGE_HEADER_DIR}/${header} COPYONLY)
endforeach()

add_library(vesk_image_codec_stubs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/../platform/windows/ImageCodecStubs.cpp)
target_include_directories(vesk_image_codec_stubs PUBLIC ${VESK_IMAGE_HEADER_DIR})
target_compile_features(vesk_image_codec_stubs PRIVATE cxx_std_17)
target_compile_options(vesk_image_codec_stubs PRIVATE -Wall -Wextra)

find_library(VESK_MINGW_ZLIB NAMES libz.a REQUIRED)

# Everything the JUCE library needs in place of the Linux system libraries.
add_library(vesk_windows_syslibs INTERFACE)
target_link_libraries(vesk_windows_syslibs INTERFACE vesk_image_codec_stubs ${VESK_MINGW_ZLIB})
