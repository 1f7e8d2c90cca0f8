# cmake -DNM=<nm> -DLIBRARY=<library> -DOUTPUT=<file> -P DynamicList.cmake
#
# Writes a linker dynamic list naming every dynamic symbol of LIBRARY, used or
# defined. A program linked with it exports exactly the symbols that library
# takes from it, and those both define (inline functions, templates, their
# statics): the library then binds to the program's copy, so no object or
# state exists twice.
execute_process(COMMAND ${NM} -D --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not list the symbols of ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ @]+)")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(content "{\n")
foreach(name IN LISTS names)
  string(APPEND content "  \"${name}\";\n")
endforeach()
string(APPEND content "};\n")
# Unchanged content leaves the file alone: the programs are not linked again.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")
