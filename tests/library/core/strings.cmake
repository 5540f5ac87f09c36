# Tests of QUORVEL's string, path and file utilities and WILDCARD. Once the
# shared library exists they link it (one copy of the library's code and
# state); until then the family's part.
add_executable(quorvel_string_tests
  path_utils_test.cpp
  string_utils_test.cpp
  wildcard_test.cpp
)
if(TARGET quorvel)
  target_link_libraries(quorvel_string_tests PRIVATE quorvel)
else()
  target_link_libraries(quorvel_string_tests PRIVATE kv_quorvel_strings)
endif()
target_link_libraries(quorvel_string_tests PRIVATE kv_test_support GTest::gtest_main)
kv_target_warnings(quorvel_string_tests)
gtest_discover_tests(quorvel_string_tests DISCOVERY_TIMEOUT 120)
