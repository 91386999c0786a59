# Checks that the benchmarks' GL call counter knows every GL function the
# GL backend calls: a function missing from the table would be called past
# the counter, and every "GL calls per frame" figure would be silently low.
#
#   cmake -DTABLE=<gl_call_table.h> -DSOURCES=<folder> -P check_table_covers_backend.cmake
#
# A call is a name gl<Capital>... (not part of a longer name such as
# eglGetDisplay) followed by "(" in a .h or .cpp under SOURCES. The last line of the output counts the functions not counted.
cmake_minimum_required(VERSION 3.25)
if(NOT TABLE OR NOT SOURCES)
  message(FATAL_ERROR "usage: cmake -DTABLE=<gl_call_table.h> -DSOURCES=<folder> -P check_table_covers_backend.cmake")
endif()

# Rows end in a backslash, which would escape a list separator: read the
# table whole and match the rows in it.
file(READ "${TABLE}" table)
string(REGEX MATCHALL "GL_CALL\\([^,]+, gl[A-Za-z0-9]+," rows "${table}")
set(counted)
foreach(row ${rows})
  string(REGEX MATCH "GL_CALL\\([^,]+, (gl[A-Za-z0-9]+)," _ "${row}")
  list(APPEND counted "${CMAKE_MATCH_1}")
endforeach()

file(GLOB_RECURSE sources "${SOURCES}/*.h" "${SOURCES}/*.cpp")
set(called)
foreach(source ${sources})
  file(READ "${source}" text)
  # The character before the name keeps eglGetDisplay( and myglFoo( out.
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_])gl[A-Z][A-Za-z0-9]*[ \t]*\\(" calls "${text}")
  foreach(call ${calls})
    string(REGEX REPLACE "^[^g]?(gl[A-Za-z0-9]+)[ \t]*\\($" "\\1" name "${call}")
    list(APPEND called "${name}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES called)
list(SORT called)

set(missing 0)
foreach(name ${called})
  if(NOT name IN_LIST counted)
    message("${name} is called by the GL backend but not counted by ${TABLE}")
    math(EXPR missing "${missing} + 1")
  endif()
endforeach()

list(LENGTH counted table_size)
message("gl_calls: ${table_size} functions counted, ${missing} called but not counted")
if(missing GREATER 0)
  message(FATAL_ERROR "add the missing functions to the table with their <GL/glcorearb.h> signatures")
endif()
