# The search settings record on the search dialog of a test program that
# loads the shared library; its resources are search_dialog_test.rc, and its
# fixture (search_dialog_fixture) is there for the other stages' tests too.
add_executable(search_grep_info_tests
  ${CMAKE_CURRENT_LIST_DIR}/grep_info_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_dialog_fixture.cpp
)
kv_add_resources(TARGET search_grep_info_tests SCRIPT ${CMAKE_CURRENT_LIST_DIR}/search_dialog_test.rc
  SYMBOL kv::search_test::search_dialog_test_resources MODULE "SRCHTEST")
target_link_libraries(search_grep_info_tests PRIVATE
  kv_search_engine quorvel kv_dialogs kv_list_box_control kv_edit_control kv_dos kv_gdi kv_test_support GTest::gtest_main)
kv_target_warnings(search_grep_info_tests)
gtest_discover_tests(search_grep_info_tests DISCOVERY_TIMEOUT 120)
