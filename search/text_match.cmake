# The text matcher's core: the prepared text, FindLastLine, TextEqual and the
# block scanner. It works on buffers only, so the benchmark and the fuzz
# target link it alone; the text-mode Search (text_search.cmake) feeds it.
add_library(kv_search_text_match STATIC
  text_match.cpp
)
target_include_directories(kv_search_text_match PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_search_text_match PUBLIC kv_kernel)
kv_target_warnings(kv_search_text_match)
