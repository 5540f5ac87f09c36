# The shell programs' tests share one fixture (shell_fixture.h).
add_library(kv_shell_test_fixture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/shell_fixture.cpp
)
target_include_directories(kv_shell_test_fixture PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_shell_test_fixture PUBLIC kv_notepad kv_winhelp kv_taskman kv_help kv_dos kv_test_support GTest::gtest)
target_compile_definitions(kv_shell_test_fixture PUBLIC KV_SHELL_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
kv_target_warnings(kv_shell_test_fixture)
