# The SCROLLBAR control: its notifications, keys, styles and look.
add_executable(scroll_bar_control_tests
  ${CMAKE_CURRENT_LIST_DIR}/scroll_bar_test.cpp
)
target_link_libraries(scroll_bar_control_tests PRIVATE kv_scroll_bar_control kv_test_support GTest::gtest_main)
target_compile_definitions(scroll_bar_control_tests PRIVATE KV_CONTROLS_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
kv_target_warnings(scroll_bar_control_tests)
gtest_discover_tests(scroll_bar_control_tests DISCOVERY_TIMEOUT 60)
