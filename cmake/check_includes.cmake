# Fails when a file of LIBRARY includes a header of a source folder outside ALLOWED.
# Called by the build (see arena_check_layering in modules.cmake) with comma-separated lists:
#   LIBRARY  the library's name           ALLOWED  the folders (below SRC) it may include
#   KNOWN    every library's folders      FILES    the library's .cpp and .h files
#   SRC      the source root              STAMP    written when every include is allowed
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" known "${KNOWN}")
string(REPLACE "," ";" files "${FILES}")

# The folder an include names: the longest known folder that prefixes it.
function(owner_of path out)
  set(best "")
  foreach(dir IN LISTS known)
    string(LENGTH "${dir}" n)
    string(LENGTH "${best}" m)
    string(FIND "${path}" "${dir}/" at)
    if(at EQUAL 0 AND n GREATER m)
      set(best "${dir}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(errors "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" path "${line}")
    get_filename_component(here "${file}" DIRECTORY)
    if(EXISTS "${here}/${path}" AND NOT EXISTS "${SRC}/${path}")
      continue() # beside the file itself
    endif()
    owner_of("${path}" dir)
    if("${dir}" STREQUAL "")
      if(EXISTS "${SRC}/${path}")
        string(APPEND errors "${file}: includes \"${path}\", which is in no library's folder\n")
      endif()
      continue()
    endif()
    if(NOT "${dir}" IN_LIST allowed)
      string(APPEND errors "${file}: includes \"${path}\" of ${dir}/, which ${LIBRARY} does not link\n")
    endif()
  endforeach()
endforeach()

if(errors)
  string(REPLACE ";" ", " allowed_text "${allowed}")
  message(FATAL_ERROR "${errors}${LIBRARY} may include only from: ${allowed_text}")
endif()
file(WRITE "${STAMP}" "ok\n")
