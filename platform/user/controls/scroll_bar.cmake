# The SCROLLBAR control; its tracking and look are shared with the window bars.
add_library(kv_scroll_bar_control SHARED
  ${CMAKE_CURRENT_LIST_DIR}/scroll_bar.cpp
)
target_include_directories(kv_scroll_bar_control PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_scroll_bar_control PUBLIC kv_gdi kv_user kv_kernel)
kv_target_warnings(kv_scroll_bar_control)
