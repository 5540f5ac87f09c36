# The LISTBOX control: its item store, messages, input, owner drawing, scale,
# look, and the directory listings of DlgDirList, DlgDirSelect and LB_DIR.
add_executable(list_box_control_tests
  ${CMAKE_CURRENT_LIST_DIR}/dlg_dir_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_items_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_look_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_owner_draw_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_scale_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_test.cpp
)
target_link_libraries(list_box_control_tests PRIVATE kv_list_box_control kv_control_test_fixture GTest::gtest_main)
kv_target_warnings(list_box_control_tests)
gtest_discover_tests(list_box_control_tests DISCOVERY_TIMEOUT 60)
