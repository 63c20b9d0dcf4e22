# Warnings: a warning in our own files fails the build, so that none comes back unseen.
#
# JUCE's and FST's headers are others' code: they are included as system headers, whose warnings do
# not count. JUCE's module sources, compiled inside our targets, are others' code too and are
# compiled without warnings (tumbalo_quiet_juce_sources). With GCC a warning is an error; clang gets
# JUCE's far stricter recommended set (conversions, prototypes), not yet held over the whole tree, so
# there a warning stays a warning.
#
#   TUMBALO_WERROR=OFF   warnings are only warnings (a newer compiler's new warning need not stop a build)

option(TUMBALO_WERROR "Fail the build on a warning in our own files (GCC)" ON)

get_target_property(_juce_module_dirs juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
include_directories(SYSTEM ${_juce_module_dirs} "${TUMBALO_VST2_SDK_DIR}")

if(TUMBALO_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Werror)
endif()

# JUCE's module sources that a target compiles (they lie in its own folder's scope) get no warnings.
function(tumbalo_quiet_juce_sources target)
    get_target_property(_module_dirs juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
    foreach(_dir IN LISTS _module_dirs)
        file(GLOB _module_sources "${_dir}/juce_*/juce_*.cpp")
        if(_module_sources)
            set_property(SOURCE ${_module_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -w)
        endif()
    endforeach()
endfunction()
