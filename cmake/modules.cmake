# One library per source folder: every .cpp below the folder is part of it, so adding a
# file needs no CMake edit. A folder with headers only (authored data) is an interface
# library. Each library links only what it may use (DEPS), and arena_check_layering() turns
# that into two rules: the libraries' DEPS form no cycle (checked when CMake configures),
# and a file that includes a header of a folder its library does not link fails the build.
# FLAT takes only the files directly in the folders, for a folder whose subfolders are
# libraries of their own. DIRS are below ROOT, the folder includes are written from: src/ by
# default, `ROOT .` for the repository itself (the server's "server/http/..."). BACKENDS are
# libraries chosen at link time that implement what this one declares (they include its
# headers, it never includes theirs): they are linked with it, but are no dependency of it
# for either rule.
set(ARENA_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(arena_library name)
  cmake_parse_arguments(ARG "FLAT" "ROOT" "DIRS;DEPS;BACKENDS" ${ARGN})
  set(root "${CMAKE_SOURCE_DIR}/src")
  if(ARG_ROOT STREQUAL ".")
    set(root "${CMAKE_SOURCE_DIR}")
  elseif(ARG_ROOT)
    set(root "${CMAKE_SOURCE_DIR}/${ARG_ROOT}")
  endif()
  set(sources)
  set(files)
  set(glob GLOB_RECURSE)
  if(ARG_FLAT)
    set(glob GLOB)
  endif()
  foreach(dir IN LISTS ARG_DIRS)
    file(${glob} found CONFIGURE_DEPENDS "${root}/${dir}/*.cpp")
    file(${glob} headers CONFIGURE_DEPENDS "${root}/${dir}/*.h")
    list(APPEND sources ${found})
    list(APPEND files ${found} ${headers})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${root}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_BACKENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${root}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_BACKENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ARENA_ROOTS "${root}")
  set_property(GLOBAL APPEND PROPERTY ARENA_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY ARENA_DIRS_${name} ${ARG_DIRS})
  set_property(GLOBAL PROPERTY ARENA_DEPS_${name} ${ARG_DEPS})
  set_property(GLOBAL PROPERTY ARENA_FILES_${name} ${files})
endfunction()

# The folders a library may include from: its own and those of every arena library it
# depends on, directly or through others.
function(arena_allowed_dirs name out)
  set(seen ${name})
  set(todo ${name})
  set(dirs)
  while(todo)
    list(POP_FRONT todo lib)
    get_property(own GLOBAL PROPERTY ARENA_DIRS_${lib})
    list(APPEND dirs ${own})
    get_property(deps GLOBAL PROPERTY ARENA_DEPS_${lib})
    foreach(dep IN LISTS deps)
      get_property(known GLOBAL PROPERTY ARENA_DIRS_${dep} SET)
      if(known AND NOT dep IN_LIST seen)
        list(APPEND seen ${dep})
        list(APPEND todo ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# Depth first along DEPS from `lib`; `path` is the chain of libraries that led to it. A
# library met again while it is still on the path closes a cycle.
function(arena_visit_deps lib path)
  get_property(state GLOBAL PROPERTY ARENA_VISIT_${lib})
  if(state STREQUAL "done")
    return()
  endif()
  list(APPEND path ${lib})
  if(state STREQUAL "open")
    list(FIND path ${lib} first)
    list(SUBLIST path ${first} -1 cycle)
    string(REPLACE ";" " -> " cycle_text "${cycle}")
    message(FATAL_ERROR "arena libraries depend on each other in a cycle: ${cycle_text}\n"
      "Layering is one way: let the lower library reach the upper one through an interface "
      "it declares (a port; see src/platform/engine/port_registry.h), or link a library "
      "that implements it at link time as one of its BACKENDS.")
  endif()
  set_property(GLOBAL PROPERTY ARENA_VISIT_${lib} "open")
  get_property(deps GLOBAL PROPERTY ARENA_DEPS_${lib})
  foreach(dep IN LISTS deps)
    get_property(known GLOBAL PROPERTY ARENA_DIRS_${dep} SET)
    if(known)
      arena_visit_deps(${dep} "${path}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ARENA_VISIT_${lib} "done")
endfunction()

# Fails the configure when the DEPS of the arena libraries form a cycle.
function(arena_check_cycles)
  get_property(libraries GLOBAL PROPERTY ARENA_LIBRARIES)
  foreach(lib IN LISTS libraries)
    set_property(GLOBAL PROPERTY ARENA_VISIT_${lib} "")
  endforeach()
  foreach(lib IN LISTS libraries)
    arena_visit_deps(${lib} "")
  endforeach()
endfunction()

# Call once, after every arena_library: the DEPS are checked for cycles at once, and each
# library gets a check of its includes that runs before it compiles (and again whenever one
# of its files changes).
function(arena_check_layering)
  arena_check_cycles()
  get_property(libraries GLOBAL PROPERTY ARENA_LIBRARIES)
  get_property(roots GLOBAL PROPERTY ARENA_ROOTS)
  list(REMOVE_DUPLICATES roots)
  string(REPLACE ";" "," roots_arg "${roots}")
  set(all_dirs)
  foreach(lib IN LISTS libraries)
    get_property(own GLOBAL PROPERTY ARENA_DIRS_${lib})
    list(APPEND all_dirs ${own})
  endforeach()
  foreach(lib IN LISTS libraries)
    arena_allowed_dirs(${lib} allowed)
    get_property(files GLOBAL PROPERTY ARENA_FILES_${lib})
    get_target_property(kind ${lib} TYPE)
    if(NOT files OR kind STREQUAL "INTERFACE_LIBRARY")
      continue() # authored data only: nothing is compiled
    endif()
    set(stamp "${CMAKE_BINARY_DIR}/layering/${lib}.ok")
    string(REPLACE ";" "," allowed_arg "${allowed}")
    string(REPLACE ";" "," all_arg "${all_dirs}")
    string(REPLACE ";" "," files_arg "${files}")
    add_custom_command(
      OUTPUT "${stamp}"
      COMMAND ${CMAKE_COMMAND} "-DLIBRARY=${lib}" "-DALLOWED=${allowed_arg}"
              "-DKNOWN=${all_arg}" "-DFILES=${files_arg}" "-DROOTS=${roots_arg}"
              "-DSTAMP=${stamp}" -P "${ARENA_CMAKE_DIR}/check_includes.cmake"
      DEPENDS ${files} "${ARENA_CMAKE_DIR}/check_includes.cmake"
      COMMENT "Checking the includes of ${lib}"
      VERBATIM)
    add_custom_target(${lib}_layering DEPENDS "${stamp}")
    add_dependencies(${lib} ${lib}_layering)
  endforeach()
endfunction()

# One test program per test folder; every TEST in it becomes a CTest test.
function(arena_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp")
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} arena_test_support GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
