# Host-level tests: every deliverable is loaded the way a host loads it, through tumbalo-render's
# hosting classes and through the tumbalo-render tool itself. A deliverable joins the list as soon
# as its target exists, and every host test then runs on it as well.
if(NOT TARGET tumbalo_render_host OR NOT TARGET Tumbalo_VST)
    return()
endif()

set(TUMBALO_HOST_DELIVERABLES Tumbalo_VST)
if(TARGET Tumbalo_CLAP)
    list(APPEND TUMBALO_HOST_DELIVERABLES Tumbalo_CLAP)
endif()

# The entry points each format may export; nothing else may be visible.
set(TUMBALO_EXPORTS_Tumbalo_VST "VSTPluginMain|main")
set(TUMBALO_EXPORTS_Tumbalo_CLAP "clap_entry")

set(_deliverable_files "")
foreach(_deliverable IN LISTS TUMBALO_HOST_DELIVERABLES)
    list(APPEND _deliverable_files "$<TARGET_FILE:${_deliverable}>")
endforeach()
list(JOIN _deliverable_files "|" _deliverable_files)

# A loadable library that is no plug-in of any format.
add_library(tumbalo_not_a_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/NotAPlugin.c)
set_target_properties(tumbalo_not_a_plugin PROPERTIES PREFIX "" SUFFIX ".so")

include(${CMAKE_CURRENT_LIST_DIR}/barehost/BareHost.cmake)

tumbalo_test_sources(_host_test_sources "${CMAKE_CURRENT_LIST_DIR}")
# The allocation test replaces the malloc family, which ThreadSanitizer's runtime must own.
if(TUMBALO_SANITIZE_THREAD)
    list(REMOVE_ITEM _host_test_sources ${CMAKE_CURRENT_LIST_DIR}/AudioThreadAllocationTest.cpp)
endif()
add_executable(tumbalo_host_tests ${_host_test_sources})
target_link_libraries(tumbalo_host_tests PRIVATE tumbalo_render_host X11)
tumbalo_compile_test_program(tumbalo_host_tests)
# The audio-thread allocation test counts heap calls through its own malloc family; exporting them
# makes the plug-ins it loads (and their C++ runtime) call those too.
if(NOT TUMBALO_SANITIZE_THREAD)
    foreach(_symbol malloc calloc realloc free memalign aligned_alloc posix_memalign)
        target_link_options(tumbalo_host_tests PRIVATE "LINKER:--export-dynamic-symbol=${_symbol}")
    endforeach()
endif()
tumbalo_test_paths(tumbalo_host_tests
    TUMBALO_HOST_DELIVERABLES "${_deliverable_files}"
    TUMBALO_RENDER_PATH "$<TARGET_FILE:tumbalo-render>"
    TUMBALO_BARE_HOST_PATH "$<TARGET_FILE:tumbalo-bare-host>"
    TUMBALO_NOT_A_PLUGIN_PATH "$<TARGET_FILE:tumbalo_not_a_plugin>"
    # Pictures of the editor in its real window, to be looked at.
    TUMBALO_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/screenshots")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(tumbalo_host_tests tumbalo-render tumbalo-bare-host tumbalo_not_a_plugin ${TUMBALO_HOST_DELIVERABLES})

gtest_discover_tests(tumbalo_host_tests
    TEST_PREFIX "host."
    TEST_FILTER "-*RealWindow.EditorOpensAndClosesFiftyTimes*"
    NO_PRETTY_VALUES
    PROPERTIES LABELS host ENVIRONMENT TUMBALO_OWN_DISPLAY=1
    DISCOVERY_TIMEOUT 300)
# The real window that measures resident memory runs alone, so that other tests beside it cannot
# slow its decoding into the openings it compares. The other real windows wait for what they need
# to see and run beside the rest.
gtest_discover_tests(tumbalo_host_tests
    TEST_PREFIX "host."
    TEST_FILTER "*RealWindow.EditorOpensAndClosesFiftyTimes*"
    NO_PRETTY_VALUES
    PROPERTIES LABELS host RUN_SERIAL TRUE ENVIRONMENT TUMBALO_OWN_DISPLAY=1
    DISCOVERY_TIMEOUT 300)

foreach(_deliverable IN LISTS TUMBALO_HOST_DELIVERABLES)
    add_test(NAME host.ExportsOnlyItsEntryPoints.${_deliverable}
             COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${_deliverable}>
                     "-DEXPECTED=${TUMBALO_EXPORTS_${_deliverable}}" -P ${CMAKE_CURRENT_LIST_DIR}/CheckExports.cmake)
    set_tests_properties(host.ExportsOnlyItsEntryPoints.${_deliverable} PROPERTIES LABELS host)
endforeach()

# JUCE's VST2 hosting on FST headers corrupts the heap when the speaker arrangement is sized
# wrongly; memcheck watches one render of every deliverable for that and any other memory error.
find_program(TUMBALO_VALGRIND valgrind)
if(TUMBALO_VALGRIND AND NOT TUMBALO_SANITIZE)
    foreach(_deliverable IN LISTS TUMBALO_HOST_DELIVERABLES)
        # The render goes to a temporary folder of its own, removed afterwards; so do the user's data
        # and home folders, as the test main gives every other test process (see useFreshUserFolders).
        add_test(NAME host.MemcheckFindsNoErrorInARender.${_deliverable}
                 COMMAND sh -c "folder=$(mktemp -d) && mkdir \"$folder/home\" || exit 1; HOME=\"$folder/home\" XDG_DATA_HOME=\"$folder\" \"$0\" \"$@\" --out \"$folder/render.wav\"; result=$?; rm -rf \"$folder\"; exit $result"
                         ${TUMBALO_VALGRIND} --tool=memcheck --error-exitcode=9 --leak-check=full
                         --errors-for-leak-kinds=definite --show-leak-kinds=definite --num-callers=30
                         $<TARGET_FILE:tumbalo-render> --plugin $<TARGET_FILE:${_deliverable}>
                         --seconds 0.5 --block 100 --note 0:60:4410 --note 8000:64:4410)
        set_tests_properties(host.MemcheckFindsNoErrorInARender.${_deliverable} PROPERTIES LABELS host)
    endforeach()
endif()
