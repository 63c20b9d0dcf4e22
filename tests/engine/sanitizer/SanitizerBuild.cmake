# Compiles the reverb with each sanitizer and runs it: a sanitizer build must not run instrumented
# code before the sanitizer's runtime has started (as a load-time CPU dispatch would).
# Arguments: CXX, SOURCE_DIR, WORK_DIR.
foreach(_sanitizer thread address)
    set(_program "${WORK_DIR}/reverb-under-${_sanitizer}")
    execute_process(
        COMMAND "${CXX}" -std=c++17 -O1 -g -fPIE -pie -fsanitize=${_sanitizer} -I "${SOURCE_DIR}"
                "${SOURCE_DIR}/engine/PlateReverb.cpp" "${SOURCE_DIR}/engine/PlateReverbBlock.cpp"
                "${SOURCE_DIR}/tests/engine/sanitizer/ReverbUnderSanitizer.cpp" -o "${_program}"
        RESULT_VARIABLE _built ERROR_VARIABLE _buildErrors)
    if(NOT _built EQUAL 0)
        message(FATAL_ERROR "the ${_sanitizer} sanitizer build failed:\n${_buildErrors}")
    endif()

    execute_process(COMMAND "${_program}" RESULT_VARIABLE _ran OUTPUT_VARIABLE _output ERROR_VARIABLE _errors)
    if(NOT _ran EQUAL 0 OR NOT _output MATCHES "reverb ran")
        message(FATAL_ERROR "the ${_sanitizer} sanitizer build did not run (${_ran}):\n${_output}\n${_errors}")
    endif()
endforeach()
