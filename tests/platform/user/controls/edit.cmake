# The EDIT control and the caret: the text model alone, then edits on a
# desktop driven through messages and typed keys, and their look.
add_executable(edit_control_tests
  ${CMAKE_CURRENT_LIST_DIR}/caret_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_look_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_text_test.cpp
)
target_link_libraries(edit_control_tests PRIVATE kv_edit_control kv_control_test_fixture GTest::gtest_main)
kv_target_warnings(edit_control_tests)
gtest_discover_tests(edit_control_tests DISCOVERY_TIMEOUT 60)
