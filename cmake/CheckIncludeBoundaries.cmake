# Fails when a file outside a program's folder includes that program's
# headers (#include "service/..." outside service/, "upload/..." outside
# upload/, "guard/..." outside guard/): what two programs share lives in common/ or platform/, never in
# another program's folder. Benchmarks (bench/) measure the programs and
# may include them.
#
#     cmake -DSOURCE_DIR=<top of the tree> -P CheckIncludeBoundaries.cmake
cmake_minimum_required(VERSION 3.25)

set(programs service upload guard)
set(allowed bench)

file(GLOB tops RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(crossings "")
foreach(top IN LISTS tops)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${top} OR top MATCHES "^(\\.|build)" OR top IN_LIST allowed
     OR EXISTS ${SOURCE_DIR}/${top}/CMakeCache.txt)
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${top}/*.h ${SOURCE_DIR}/${top}/*.hpp ${SOURCE_DIR}/${top}/*.c ${SOURCE_DIR}/${top}/*.cc
    ${SOURCE_DIR}/${top}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([a-z]+)/.*$" "\\1" folder "${line}")
      if(folder IN_LIST programs AND NOT folder STREQUAL top)
        list(APPEND crossings "  ${file}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(crossings)
  list(JOIN crossings "\n" text)
  message(FATAL_ERROR "Files outside a program's folder include its headers:\n${text}\n"
                      "Move what they share into common/ or platform/.")
endif()
message(STATUS "No file includes another program's headers.")
