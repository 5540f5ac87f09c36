# QUORVEL's program launching and associations, the Edit commands on the
# focused control, the file-list clipboard format and the file detail line.
# It calls the string and path helpers of kv_quorvel_strings, which the
# shared library joins whole beside this part; linking that part from here
# as well would bring its objects into the library twice.
add_library(kv_quorvel_launch STATIC
  clipboard_exchange.cpp
  launch.cpp
)
target_include_directories(kv_quorvel_launch PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_quorvel_launch PUBLIC kv_user kv_dos kv_kernel)
kv_target_warnings(kv_quorvel_launch)
