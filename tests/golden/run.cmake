# Runs one golden case and compares its output byte for byte.
#   cmake -DEXE=program -DCASE=dir/name -DDIR=dir -DOUT=scratch -P run.cmake
# name.args: one argument per line (an empty file: no arguments); the
# program runs in the golden folder, so fixture files are named relative to
# it. name.stdin, if present, is fed to the program; name.stdout,
# name.stderr and name.status are the expected results.
get_filename_component(name ${CASE} NAME)
file(MAKE_DIRECTORY ${OUT})
set(args "")
file(STRINGS ${CASE}.args lines)
foreach(line IN LISTS lines)
  list(APPEND args "${line}")
endforeach()
set(input "")
if(EXISTS ${CASE}.stdin)
  set(input INPUT_FILE ${CASE}.stdin)
endif()
execute_process(COMMAND ${EXE} ${args} ${input} WORKING_DIRECTORY ${DIR}
  OUTPUT_FILE ${OUT}/${name}.stdout ERROR_FILE ${OUT}/${name}.stderr
  RESULT_VARIABLE status)
file(READ ${CASE}.status want_status)
string(STRIP "${want_status}" want_status)
set(failed "")
if(NOT "${status}" STREQUAL "${want_status}")
  string(APPEND failed "exit status ${status}, expected ${want_status}\n")
endif()
foreach(stream stdout stderr)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name}.${stream} ${CASE}.${stream}
    RESULT_VARIABLE diff)
  if(diff)
    file(READ ${OUT}/${name}.${stream} got)
    file(READ ${CASE}.${stream} want)
    string(APPEND failed "${stream} differs\n--- got\n${got}--- expected\n${want}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${name}: ${failed}")
endif()
