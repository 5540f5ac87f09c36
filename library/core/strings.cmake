# QUORVEL's string, path and file utilities and the wildcard name templates.
# SEARCHFILE shows its wait cursor and its read error through the dialog
# utilities.
add_library(kv_quorvel_strings STATIC
  path_utils.cpp
  search_file.cpp
  string_utils.cpp
  wildcard/wildcard.cpp
)
target_include_directories(kv_quorvel_strings PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_quorvel_strings PUBLIC kv_quorvel_dialog_utils kv_user kv_dos kv_kernel)
kv_target_warnings(kv_quorvel_strings)
