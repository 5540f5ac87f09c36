# The text matcher's core on buffers, read through KVSearch's block loop.
add_executable(search_text_match_tests
  ${CMAKE_CURRENT_LIST_DIR}/text_match_test.cpp
)
target_link_libraries(search_text_match_tests PRIVATE kv_search_text_match kv_test_support GTest::gtest_main)
kv_target_warnings(search_text_match_tests)
gtest_discover_tests(search_text_match_tests DISCOVERY_TIMEOUT 120)
