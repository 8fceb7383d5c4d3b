# Configures and builds tests/cmake/layering_fixture for one CASE and checks that the layering
# rules of cmake/modules.cmake answer as they should: a cycle of libraries fails the
# configure, an include of a folder the library does not link fails the build, each with its
# message; and the same fixture without the fault configures and builds (so a failure is the
# rule's and not the fixture's). Run as
#   cmake -DCASE=<name> -DSOURCE=<repository> -DWORK=<scratch folder> -DGENERATOR=<generator>
#         -DCXX=<compiler> -P layering_test.cmake
cmake_minimum_required(VERSION 3.20)

# Each case: the fixture's options, the step that must fail ("configure", "build" or "none"
# when both must succeed), and a pattern its output must contain.
if(CASE STREQUAL "layered")
  set(options)
  set(fails none)
elseif(CASE STREQUAL "cycle")
  set(options -DFIXTURE_CYCLE=ON)
  set(fails configure)
  set(expect "arena libraries depend on each other in a cycle: fixture_lower -> fixture_upper -> fixture_lower")
elseif(CASE STREQUAL "wrong_include")
  set(options -DFIXTURE_STRAY=ON)
  set(fails build)
  set(expect "stray.cpp: includes \"upper/upper.h\" of upper/, which fixture_stray does not link")
elseif(CASE STREQUAL "allowed_include")
  set(options -DFIXTURE_STRAY=ON -DFIXTURE_STRAY_LINKS_UPPER=ON)
  set(fails none)
else()
  message(FATAL_ERROR "layering_test: no case named \"${CASE}\"")
endif()

set(build_dir "${WORK}/${CASE}")
file(REMOVE_RECURSE "${build_dir}")

function(step name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(text "${out}${err}")
  if(fails STREQUAL name)
    if(code EQUAL 0)
      message(FATAL_ERROR "${CASE}: the ${name} step succeeded; it should have failed:\n${text}")
    endif()
    # CMake wraps long messages: compare with every run of blanks and line ends as one space.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${text}")
    string(FIND "${flat}" "${expect}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${CASE}: the ${name} step failed without saying\n  ${expect}\n"
                          "It said:\n${text}")
    endif()
    message(STATUS "${CASE}: the ${name} step failed as it should:\n  ${expect}")
    set(done TRUE PARENT_SCOPE)
  elseif(NOT code EQUAL 0)
    message(FATAL_ERROR "${CASE}: the ${name} step failed:\n${text}")
  endif()
endfunction()

set(done FALSE)
step(configure "${CMAKE_COMMAND}" -S "${SOURCE}/tests/cmake/layering_fixture" -B "${build_dir}"
     -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}"
     "-DARENA_MODULES=${SOURCE}/cmake/modules.cmake" ${options})
if(NOT done)
  step(build "${CMAKE_COMMAND}" --build "${build_dir}")
endif()
if(NOT done)
  message(STATUS "${CASE}: configured and built")
endif()
file(REMOVE_RECURSE "${build_dir}")
