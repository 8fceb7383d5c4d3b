# Compressed copies of the web game's files beside them, for arena-server to send to browsers
# that take them: NAME.gz (gzip) and NAME.br (brotli, when Debian's brotli is installed). A
# copy keeps its file's time and is made again unless it is newer than its file, so a stale
# copy never outlives a build (the server also ignores a copy older than its file).
#   cmake -DFILES="a;b" -P precompress.cmake
find_program(ARENA_GZIP gzip)
find_program(ARENA_BROTLI brotli)
if(NOT ARENA_GZIP)
  message(FATAL_ERROR "precompress: no gzip to compress the web game's files with")
endif()
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "precompress: no ${file}")
  endif()
  if(NOT EXISTS "${file}.gz" OR "${file}" IS_NEWER_THAN "${file}.gz")
    execute_process(COMMAND "${ARENA_GZIP}" -9 -n -k -f "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "precompress: gzip failed on ${file}")
    endif()
  endif()
  if(ARENA_BROTLI AND (NOT EXISTS "${file}.br" OR "${file}" IS_NEWER_THAN "${file}.br"))
    execute_process(COMMAND "${ARENA_BROTLI}" -q 11 -k -f "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "precompress: brotli failed on ${file}")
    endif()
    # brotli keeps the time to the second only: the copy would look older than its file.
    execute_process(COMMAND touch -r "${file}" "${file}.br")
  endif()
endforeach()
