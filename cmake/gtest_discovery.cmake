# Listing a test program's cases runs it once, under the sanitizers; on a busy two-core machine
# that can take longer than the 5 seconds GoogleTest allows, and the whole ctest run then fails.
# A timeout given by the caller still counts: the last one wins.
function(gtest_discover_tests target)
  _gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 ${ARGN})
endfunction()
