# WinHelp, the call programs (and the suite's library) make to reach the help
# viewer. A shared library of its own, so that every program of a desktop and
# QUORVEL link one copy; the viewer itself is WINHELP (winhelp/).
add_library(kv_help SHARED
  ${CMAKE_CURRENT_LIST_DIR}/help.cpp
)
target_include_directories(kv_help PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_help PUBLIC kv_user kv_dos kv_kernel)
kv_target_warnings(kv_help)
