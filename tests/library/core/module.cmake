# Tests of QUORVEL's module (load entry, WEP, library-wide state, export
# table) and of its window classes, through two test programs that load the
# shared library as the suite's programs do.
add_executable(quorvel_module_tests
  dv_edit_test.cpp
  exports_test.cpp
  quorvel_fixture.cpp
  quorvel_module_test.cpp
  startup_path_test.cpp
  zelk_bitmap_test.cpp
  zelk_commands_test.cpp
  zelk_dialog_class_test.cpp
)
kv_add_resources(TARGET quorvel_module_tests SCRIPT ztest_a.rc SYMBOL kv::quorvel_test::ztest_a_resources MODULE "ZTESTA")
kv_add_resources(TARGET quorvel_module_tests SCRIPT ztest_b.rc SYMBOL kv::quorvel_test::ztest_b_resources MODULE "ZTESTB")
target_link_libraries(quorvel_module_tests PRIVATE quorvel kv_test_support GTest::gtest_main)
kv_target_warnings(quorvel_module_tests)
gtest_discover_tests(quorvel_module_tests DISCOVERY_TIMEOUT 120)
