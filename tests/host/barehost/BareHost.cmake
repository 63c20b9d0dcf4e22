# tumbalo-bare-host: the tests' own plainest host (dlopen and the format's entry point, no JUCE),
# which closes a deliverable in the orders real hosts use and watches for X connections.
add_executable(tumbalo-bare-host
    ${CMAKE_CURRENT_LIST_DIR}/AudioLoop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BareClapPlugin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BareVst2Plugin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConnectWatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostEditCounts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostParentWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Main.cpp)
target_include_directories(tumbalo-bare-host PRIVATE "${CMAKE_SOURCE_DIR}" "${TUMBALO_VST2_SDK_DIR}")
target_compile_features(tumbalo-bare-host PRIVATE cxx_std_17)
# Debian's free VST2 header carries #warning notes of its own, which no pragma silences in GCC 12.
target_compile_options(tumbalo-bare-host PRIVATE -Wall -Wextra -Wno-cpp)
target_link_libraries(tumbalo-bare-host PRIVATE X11 dl pthread)
# Every library the process loads, a plug-in's Xlib among them, connects through the host's own
# connect(), which notes the attempts to reach an X server, and through its writev() and sendmsg().
target_link_options(tumbalo-bare-host PRIVATE "LINKER:--export-dynamic-symbol=connect"
    "LINKER:--export-dynamic-symbol=writev" "LINKER:--export-dynamic-symbol=sendmsg")
