# Tests of QUORVEL's string, path and file utilities and WILDCARD, through
# the shared library (one copy of the library's code and state).
add_executable(quorvel_string_tests
  path_utils_test.cpp
  search_file_test.cpp
  string_utils_test.cpp
  wildcard_test.cpp
)
target_link_libraries(quorvel_string_tests PRIVATE quorvel kv_test_support GTest::gtest_main)
kv_target_warnings(quorvel_string_tests)
gtest_discover_tests(quorvel_string_tests DISCOVERY_TIMEOUT 120)
