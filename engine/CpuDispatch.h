#pragma once

/**
    TUMBALO_WITH_AVX2_CLONE marks a function for a second, AVX2 build that the loader picks where
    the CPU has it. Only the vector width changes (no fused multiply-add, which AVX2 alone does
    not bring), so both versions compute the same values.

    The choice is made by an ifunc resolver that runs while the library is being relocated, before
    a sanitizer's runtime has started; instrumented code running there crashes the process. So
    sanitizer builds (and any build that defines TUMBALO_NO_CPU_DISPATCH) get the plain version only.
*/
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define TUMBALO_SANITIZER_BUILD 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer) \
     || __has_feature (undefined_behavior_sanitizer)
  #define TUMBALO_SANITIZER_BUILD 1
 #endif
#endif

#if ! defined (TUMBALO_SANITIZER_BUILD) && ! defined (TUMBALO_NO_CPU_DISPATCH) \
    && (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__) && defined (__linux__)
 #define TUMBALO_WITH_AVX2_CLONE __attribute__ ((target_clones ("avx2", "default")))
#else
 #define TUMBALO_WITH_AVX2_CLONE
#endif
