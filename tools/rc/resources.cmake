# kv_add_resources: compiles a resource script into a target at build time.
#
#   kv_add_resources(TARGET kvfind SCRIPT kvfind.rc SYMBOL kvfind_resources MODULE "KVFIND"
#                    [INCLUDE_DIRS dir...])
#
# Runs kv_rc on the script (relative paths are taken from the calling
# CMakeLists' folder) and adds the generated ${SYMBOL}.cpp to the target. The
# script is compiled again whenever it, a file it includes or reads with FILE,
# or kv_rc itself changes: kv_rc writes a depfile of everything it read.
# The script's own folder is searched for includes first, then INCLUDE_DIRS.
#
# The generated file defines `const kv::ModuleResources SYMBOL` (SYMBOL may be
# qualified, "kv::kvfind::resources"); the program declares it with one line:
#   extern const kv::ModuleResources kvfind_resources;
#
# Commands defined in CMake are global, so any CMakeLists processed after
# tools/ (add_subdirectory(tools) comes first in the top-level file) can call
# this; tools/rc/CMakeLists.txt includes this file.
function(kv_add_resources)
  cmake_parse_arguments(PARSE_ARGV 0 RC "" "TARGET;SCRIPT;SYMBOL;MODULE" "INCLUDE_DIRS")
  foreach(required TARGET SCRIPT SYMBOL MODULE)
    if(NOT RC_${required})
      message(FATAL_ERROR "kv_add_resources: ${required} is missing")
    endif()
  endforeach()
  if(RC_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kv_add_resources: unknown arguments ${RC_UNPARSED_ARGUMENTS}")
  endif()

  cmake_path(ABSOLUTE_PATH RC_SCRIPT BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE script)
  string(REPLACE "::" "_" file_stem "${RC_SYMBOL}")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/kv_rc/${RC_TARGET}/${file_stem}.cpp)
  set(depfile ${output}.d)
  set(include_options)
  foreach(dir IN LISTS RC_INCLUDE_DIRS)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND include_options -I ${dir})
  endforeach()

  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/kv_rc/${RC_TARGET}
    COMMAND kv_rc_tool ${script} -o ${output} --symbol ${RC_SYMBOL} --module ${RC_MODULE} ${include_options} --depfile ${depfile}
    DEPENDS ${script} kv_rc_tool
    DEPFILE ${depfile}
    COMMENT "Compiling resources ${RC_SCRIPT} for ${RC_TARGET}"
    VERBATIM)
  target_sources(${RC_TARGET} PRIVATE ${output})
endfunction()
