#!/usr/bin/env sh
# Prints the seconds that `ctest --timeout` gives each test: twenty minutes, which only a hang
# reaches, times TUMBALO_TEST_TIME_SCALE (default 1), the setting that stretches every give-up
# bound inside the tests as well (tests/TestSupport.h).
awk -v scale="${TUMBALO_TEST_TIME_SCALE:-1}" 'BEGIN { scale += 0; if (scale <= 0) scale = 1; printf "%d\n", 1200 * scale + 0.5 }'
