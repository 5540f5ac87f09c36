# Tests of QUORVEL's program launching and associations, the Edit commands on
# the focused control, the file-list clipboard format and the detail line.
# They link the shared library (one copy of its code and state).
add_executable(quorvel_launch_tests
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_exchange_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch_test.cpp
)
target_link_libraries(quorvel_launch_tests PRIVATE
  quorvel kv_edit_control kv_list_box_control kv_button_control kv_gdi kv_test_support GTest::gtest_main)
kv_target_warnings(quorvel_launch_tests)
gtest_discover_tests(quorvel_launch_tests DISCOVERY_TIMEOUT 120)
