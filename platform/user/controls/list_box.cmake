# The LISTBOX control (items, view, input, drawing) with DlgDirList and
# DlgDirSelect, which list DOS directories into it.
add_library(kv_list_box_control SHARED
  ${CMAKE_CURRENT_LIST_DIR}/dlg_dir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_view.cpp
)
target_include_directories(kv_list_box_control PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_list_box_control PUBLIC kv_gdi kv_dos kv_user kv_kernel)
kv_target_warnings(kv_list_box_control)
