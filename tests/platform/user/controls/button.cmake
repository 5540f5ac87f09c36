# The STATIC and BUTTON controls: input, notifications, messages and their look.
add_executable(button_control_tests
  ${CMAKE_CURRENT_LIST_DIR}/button_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_look_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/button_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/static_control_test.cpp
)
target_link_libraries(button_control_tests PRIVATE kv_button_control kv_control_test_fixture GTest::gtest_main)
kv_target_warnings(button_control_tests)
gtest_discover_tests(button_control_tests DISCOVERY_TIMEOUT 60)
