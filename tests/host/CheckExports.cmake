# Checks that a deliverable exports exactly its entry points and nothing else, so that a host which
# loads it next to another JUCE plug-in never mixes their JUCE symbols.
#   cmake -DNM=<nm> -DLIBRARY=<file> -DEXPECTED=<name|name...> -P CheckExports.cmake
execute_process(COMMAND "${NM}" -D --defined-only --format=posix "${LIBRARY}"
                OUTPUT_VARIABLE _symbols ERROR_VARIABLE _error RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${_error}")
endif()

string(REPLACE "\n" ";" _lines "${_symbols}")
set(_exported "")
foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ ]+) ")
        list(APPEND _exported "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT _exported)

string(REPLACE "|" ";" _expected "${EXPECTED}")
list(SORT _expected)

if(NOT _exported STREQUAL _expected)
    message(FATAL_ERROR "${LIBRARY} exports [${_exported}], expected exactly [${_expected}]")
endif()
message(STATUS "${LIBRARY} exports exactly [${_exported}]")
