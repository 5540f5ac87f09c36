# Warning set shared by every target of the suite; kv_target_warnings() applies it.
#
# GCC 12 reports -Wrestrict and -Wnull-dereference on std::string and
# std::vector code that it has inlined at -O2 and above, where no such fault
# exists (the known false positives of that release), so optimised GCC builds
# leave those two out. -Werror (KV_WERROR) is what the sanitizer build uses.
function(kv_target_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<IF:$<CONFIG:Debug>,-Wnull-dereference,-Wno-restrict>)
  else()
    target_compile_options(${target} PRIVATE -Wnull-dereference)
  endif()
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
