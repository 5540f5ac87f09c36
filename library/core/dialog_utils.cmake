# QUORVEL's dialog, message and timing utilities, the About box and credits,
# the diagnostic output and the activity recorder. It calls the module's
# quorvel_instance() and INVOKECONTEXTHELP, which the shared library joins
# whole beside this part; this part does not link kv_quorvel_module itself.
add_library(kv_quorvel_dialog_utils STATIC
  about.cpp
  aux_output.cpp
  dialog_utils.cpp
  recorder.cpp
  tick_clock.cpp
)
target_include_directories(kv_quorvel_dialog_utils PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_quorvel_dialog_utils PUBLIC kv_dialogs kv_menus kv_gdi kv_user kv_dos kv_kernel)
kv_target_warnings(kv_quorvel_dialog_utils)
