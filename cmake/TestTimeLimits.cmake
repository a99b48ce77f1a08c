# Every test runs within a time limit: one that hangs (a lock never let go, a wait with no end) fails
# at its limit instead of holding up the whole run. Each limit is several times the longest the test
# took beside other tests on a loaded machine; a limit that passes is a fault to look into, never a
# slow machine. The sanitizer builds run the same code several times slower: their limits are
# VORDA_TEST_TIME_LIMIT_SCALE times as long.
set(VORDA_TEST_TIME_LIMIT_SCALE 1)
if(VORDA_SANITIZE)
    set(VORDA_TEST_TIME_LIMIT_SCALE 3)
endif()

# The limit, in seconds, for this build of a test given `seconds` in the normal build.
function(vorda_test_time_limit seconds result)
    math(EXPR limit "${seconds} * ${VORDA_TEST_TIME_LIMIT_SCALE}")
    set(${result} ${limit} PARENT_SCOPE)
endfunction()

# Gives the tests named after `seconds` (added with add_test in this folder) that limit.
function(vorda_set_test_time_limit seconds)
    vorda_test_time_limit(${seconds} limit)
    set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${limit})
endfunction()

# Stops the configuration when a test added with add_test in this folder has no limit. Called at
# the end of each folder's list file that adds tests.
function(vorda_require_test_time_limits)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT limit)
        if(NOT limit)
            message(FATAL_ERROR "The test ${test} has no time limit: give it one with vorda_set_test_time_limit.")
        endif()
    endforeach()
endfunction()
