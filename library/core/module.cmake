# QUORVEL's module: its load entry and WEP, the library-wide state, and the
# window classes ZelkDlgClass, zelkBitMap and DVEDIT with the context help.
add_library(kv_quorvel_module STATIC
  context_help.cpp
  dv_edit.cpp
  quorvel_module.cpp
  startup_path.cpp
  zelk_bitmap.cpp
  zelk_dialog_class.cpp
)
target_include_directories(kv_quorvel_module PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kv_quorvel_module PUBLIC kv_dialogs kv_edit_control kv_help kv_gdi kv_user kv_kernel)
kv_target_warnings(kv_quorvel_module)
