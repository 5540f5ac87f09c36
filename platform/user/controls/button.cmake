# The STATIC and BUTTON controls, which draw themselves in WM_PAINT.
add_library(kv_button_control SHARED
  ${CMAKE_CURRENT_LIST_DIR}/button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/static_control.cpp
)
target_include_directories(kv_button_control PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_button_control PUBLIC kv_gdi kv_user kv_kernel)
kv_target_warnings(kv_button_control)
