# Tests of QUORVEL's dialog, message and timing utilities, the About box and
# credits, the diagnostic output and the activity recorder. They link the
# shared library (one copy of its code and state) and run in the tasks of a
# test application whose resources are dialog_utils_test.rc.
add_executable(quorvel_dialog_utils_tests
  ${CMAKE_CURRENT_LIST_DIR}/about_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostics_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_utils_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_utils_test.cpp
)
kv_add_resources(TARGET quorvel_dialog_utils_tests SCRIPT dialog_utils_test.rc
  SYMBOL kv::quorvel_test::dialog_utils_test_resources MODULE "QTEST")
target_link_libraries(quorvel_dialog_utils_tests PRIVATE
  quorvel kv_dialogs kv_menus kv_dos kv_gdi kv_test_support GTest::gtest_main)
kv_target_warnings(quorvel_dialog_utils_tests)
gtest_discover_tests(quorvel_dialog_utils_tests DISCOVERY_TIMEOUT 120)
