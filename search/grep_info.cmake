# The search settings record: GrepInfo, GrepExtra, parse and the defaults.
# It calls QUORVEL's path list, dialog and path helpers through the shared
# library, and chooses between the two search routines of the walk and the
# text matcher (their parts, joined with this one in kv_search_engine).
add_library(kv_search_grep_info STATIC
  grep_info.cpp
)
target_include_directories(kv_search_grep_info PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_search_grep_info PUBLIC quorvel kv_dialogs kv_user kv_dos kv_kernel)
kv_target_warnings(kv_search_grep_info)
