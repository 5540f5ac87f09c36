# The panel fixture every control's tests build on (control_fixture.h); the
# file sorts first so the library stands before the parts that link it.
add_library(kv_control_test_fixture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/control_fixture.cpp
)
target_include_directories(kv_control_test_fixture PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_control_test_fixture PUBLIC kv_user kv_gdi kv_test_support GTest::gtest)
target_compile_definitions(kv_control_test_fixture PRIVATE KV_CONTROLS_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
kv_target_warnings(kv_control_test_fixture)
