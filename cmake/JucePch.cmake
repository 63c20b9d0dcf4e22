# Precompiled JUCE module headers. Parsing JUCE's headers is a large part of the cost of each of
# our translation units, so every target with many of them parses them once, into a precompiled
# header that its sources are compiled against.
#
#   tumbalo_precompile_juce(<target> <module>...)       the target's own precompiled header of the
#                                                       modules' main headers
#   tumbalo_precompile_juce(<target> REUSE_FROM <other>) the other target's one (identical flags and
#                                                       definitions only)
#
# JUCE's own module sources, and our sources that configure JUCE's headers with their own macros
# before including them (X11 headers, for example), are compiled without it.

option(TUMBALO_PCH "Precompile the JUCE module headers" ON)

if(TUMBALO_PCH AND TUMBALO_CCACHE)
    # With precompiled headers ccache needs these settings to find anything in its cache: the
    # headers' precompiled state is hashed instead of their __DATE__/__TIME__ and predefined macros,
    # and GCC leaves the precompiled header's name in its preprocessed output.
    find_program(TUMBALO_ENV env REQUIRED)
    set(CMAKE_C_COMPILER_LAUNCHER "${TUMBALO_ENV};CCACHE_SLOPPINESS=pch_defines,time_macros;${TUMBALO_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # clang otherwise stores the header's modification time, which ccache cannot trust.
        add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
    endif()
endif()

function(tumbalo_precompile_juce target)
    if(NOT TUMBALO_PCH)
        return()
    endif()

    if(ARGV1 STREQUAL "REUSE_FROM")
        # The other target's header costs nothing more, whatever the number of sources.
        target_precompile_headers(${target} REUSE_FROM ${ARGV2})
    else()
        # A precompiled header costs about as much as three of our sources: targets with fewer than
        # ten are built faster without one.
        get_target_property(_sources ${target} SOURCES)
        list(FILTER _sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
        list(LENGTH _sources _count)
        if(_count LESS 10)
            return()
        endif()
        set(_headers "")
        foreach(_module IN LISTS ARGN)
            list(APPEND _headers "${_module}/${_module}.h")
        endforeach()
        tumbalo_precompile_headers(${target} ${_headers})
        return()
    endif()

    tumbalo_own_order_sources(_own_order ${target})
    if(_own_order)
        set_source_files_properties(${_own_order} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

#   tumbalo_precompile_headers(<target> <header>...)    the target's own precompiled header of these
#                                                       (angle-bracket) headers, whatever its size
function(tumbalo_precompile_headers target)
    if(NOT TUMBALO_PCH)
        return()
    endif()
    set(_headers "")
    foreach(_header IN LISTS ARGN)
        list(APPEND _headers "$<$<COMPILE_LANGUAGE:CXX>:<${_header}$<ANGLE-R>>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${_headers})

    tumbalo_own_order_sources(_own_order ${target})
    if(_own_order)
        set_source_files_properties(${_own_order} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# Sources that set JUCE's configuration macros or include X11 before JUCE need the headers parsed
# in their own order: neither a precompiled header nor a unity batch (whose earlier sources would
# include them first) may come before them. Sets <out> to their absolute paths.
function(tumbalo_own_order_sources out target)
    set(_own_order "")
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_source_dir ${target} SOURCE_DIR)
    foreach(_source IN LISTS _sources)
        if(_source MATCHES "^\\$<" OR NOT _source MATCHES "\\.(cpp|cc|cxx)$")
            continue()
        endif()
        get_filename_component(_path "${_source}" ABSOLUTE BASE_DIR "${_source_dir}")
        if(NOT EXISTS "${_path}")
            continue()
        endif()
        file(STRINGS "${_path}" _lines REGEX "^[ \t]*#[ \t]*(define[ \t]+JUCE_|include[ \t]*<X11/)")
        if(_lines)
            list(APPEND _own_order "${_path}")
        endif()
    endforeach()
    set(${out} "${_own_order}" PARENT_SCOPE)
endfunction()

# JUCE's module sources define their own configuration before including their module's header.
function(tumbalo_skip_pch_for_juce_sources target)
    if(NOT TUMBALO_PCH)
        return()
    endif()
    get_target_property(_module_dirs juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
    foreach(_dir IN LISTS _module_dirs)
        file(GLOB _module_sources "${_dir}/juce_*/juce_*.cpp")
        if(_module_sources)
            set_source_files_properties(${_module_sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()
