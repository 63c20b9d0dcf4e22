# Compiles the reverb with each sanitizer and runs it: a sanitizer build must not run instrumented
# code before the sanitizer's runtime has started (as a load-time CPU dispatch would).
# Arguments: CXX, SOURCE_DIR. The programs are built in a temporary folder of their own, removed
# afterwards.
set(_temp "$ENV{TMPDIR}")
if(NOT _temp)
    set(_temp /tmp)
endif()
string(RANDOM LENGTH 12 _suffix)
set(_folder "${_temp}/tumbalo-reverb-sanitizer-${_suffix}")
file(MAKE_DIRECTORY "${_folder}")
foreach(_sanitizer thread address)
    set(_program "${_folder}/reverb-under-${_sanitizer}")
    execute_process(
        COMMAND "${CXX}" -std=c++17 -O1 -g -fPIE -pie -fsanitize=${_sanitizer} -I "${SOURCE_DIR}"
                "${SOURCE_DIR}/engine/PlateReverb.cpp" "${SOURCE_DIR}/engine/PlateReverbBlock.cpp"
                "${SOURCE_DIR}/tests/engine/sanitizer/ReverbUnderSanitizer.cpp" -o "${_program}"
        RESULT_VARIABLE _built ERROR_VARIABLE _buildErrors)
    if(NOT _built EQUAL 0)
        file(REMOVE_RECURSE "${_folder}")
        message(FATAL_ERROR "the ${_sanitizer} sanitizer build failed:\n${_buildErrors}")
    endif()

    execute_process(COMMAND "${_program}" RESULT_VARIABLE _ran OUTPUT_VARIABLE _output ERROR_VARIABLE _errors)
    if(NOT _ran EQUAL 0 OR NOT _output MATCHES "reverb ran")
        file(REMOVE_RECURSE "${_folder}")
        message(FATAL_ERROR "the ${_sanitizer} sanitizer build did not run (${_ran}):\n${_output}\n${_errors}")
    endif()
endforeach()
file(REMOVE_RECURSE "${_folder}")
