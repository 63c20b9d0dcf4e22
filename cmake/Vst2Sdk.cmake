# Builds the VST2 include folder that JUCE's VST2 wrapper and JUCE's VST2 hosting expect
# (pluginterfaces/vst2.x/aeffect.h and aeffectx.h) from Debian's free FST headers.
#
# FST declares VstSpeakerArrangement::speakers as a flexible array member, while JUCE's hosting
# side sizes the struct with sizeof() and expects room for eight speakers. We therefore copy fst.h
# with that single member given eight elements: the struct layout up to the array is unchanged, and
# JUCE's plug-in side sizes the arrangement with offsetof, so it is unaffected.
#
# FST also carries #warning notes to its own maintainers, which a compiler prints even from a system
# header, in every file that includes it: the copy leaves them out.

find_path(TUMBALO_FST_DIR fst.h PATHS /usr/include/pluginterfaces/fst NO_DEFAULT_PATH)
if(NOT TUMBALO_FST_DIR)
    message(FATAL_ERROR "FST headers not found: install Debian's fst-dev package")
endif()

set(TUMBALO_VST2_SDK_DIR "${CMAKE_BINARY_DIR}/vst2sdk")
set(_vst2_dir "${TUMBALO_VST2_SDK_DIR}/pluginterfaces/vst2.x")
file(MAKE_DIRECTORY "${_vst2_dir}")

file(READ "${TUMBALO_FST_DIR}/fst.h" _fst_source)
string(REPLACE "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];" _fst_fixed "${_fst_source}")
if(_fst_fixed STREQUAL _fst_source)
    message(FATAL_ERROR "Unexpected fst.h: the speakers member of the speaker arrangement was not found")
endif()
string(REGEX REPLACE "\n# *warning [^\n]*" "\n" _fst_fixed "${_fst_fixed}")
file(WRITE "${_vst2_dir}/fst.h.tmp" "${_fst_fixed}")
file(COPY_FILE "${_vst2_dir}/fst.h.tmp" "${_vst2_dir}/fst.h" ONLY_IF_DIFFERENT)

foreach(_header aeffect.h aeffectx.h)
    file(WRITE "${_vst2_dir}/${_header}.tmp" "#pragma once\n#define FST2VST 1\n#include \"fst.h\"\n")
    file(COPY_FILE "${_vst2_dir}/${_header}.tmp" "${_vst2_dir}/${_header}" ONLY_IF_DIFFERENT)
endforeach()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TUMBALO_FST_DIR}/fst.h")
