# The EDIT control and the desktop's caret it shows. The text model
# (edit_text) knows nothing of windows: its tests and its fuzzer use it alone.
add_library(kv_edit_text SHARED
  ${CMAKE_CURRENT_LIST_DIR}/edit_text.cpp
)
target_include_directories(kv_edit_text PUBLIC ${PROJECT_SOURCE_DIR})
kv_target_warnings(kv_edit_text)

add_library(kv_edit_control SHARED
  ${CMAKE_CURRENT_LIST_DIR}/caret.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_view.cpp
)
target_include_directories(kv_edit_control PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_edit_control PUBLIC kv_edit_text kv_gdi kv_user kv_kernel)
kv_target_warnings(kv_edit_control)
