# The end-to-end suites (tests/programs) run on programs this build cannot run them
# from: the Windows programs of the mingw builds, under wine, and the programs of each
# release file. The suites are built natively, in a build of their own, and each set of
# programs is described by a file of key=value lines (tests/support/tested_programs.h),
# which the suites read from MONO_TESTED_PROGRAMS when they run.

# mono_describe_programs(FILE MONOLOOK PATH MONOSKETCH PATH SYSTEM linux|windows
#                        LINK static|dynamic [MONOLOOK_DRAWING_FAILS PATH
#                        MONOSKETCH_DRAWING_FAILS PATH] [LAUNCHER WORD...])
# Writes FILE, the description of two programs, when the build is generated: the paths
# may be generator expressions, such as $<TARGET_FILE:monolook>.
function(mono_describe_programs file)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "MONOLOOK;MONOSKETCH;MONOLOOK_DRAWING_FAILS;MONOSKETCH_DRAWING_FAILS;SYSTEM;LINK" "LAUNCHER")
  if(NOT arg_MONOLOOK OR NOT arg_MONOSKETCH OR NOT arg_SYSTEM OR NOT arg_LINK OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "mono_describe_programs(${file}): needs MONOLOOK, MONOSKETCH, SYSTEM and LINK, and takes "
                        "only MONOLOOK_DRAWING_FAILS, MONOSKETCH_DRAWING_FAILS and LAUNCHER besides")
  endif()
  set(lines "monolook=${arg_MONOLOOK}\nmonosketch=${arg_MONOSKETCH}\n")
  if(arg_MONOLOOK_DRAWING_FAILS)
    string(APPEND lines "monolook-drawing-fails=${arg_MONOLOOK_DRAWING_FAILS}\n"
                        "monosketch-drawing-fails=${arg_MONOSKETCH_DRAWING_FAILS}\n")
  endif()
  string(APPEND lines "system=${arg_SYSTEM}\nlink=${arg_LINK}\n")
  foreach(word IN LISTS arg_LAUNCHER)
    string(APPEND lines "launcher=${word}\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${lines}")
endfunction()

# mono_native_suites(NAME name
#                    SET PREFIX DESCRIPTION_FILE [PROPERTY VALUE...]
#                    [SET PREFIX DESCRIPTION_FILE [PROPERTY VALUE...]]...
#                    [DEPENDS TARGET...])
# Builds the suites natively in suites/ of the current binary folder, as the target
# NAME_suites, after the DEPENDS targets (the programs, when this build makes them), and
# adds their cases to this folder's tests once for each SET: named PREFIX.SUITE.CASE, run
# on the programs DESCRIPTION_FILE describes, with the test properties given after it
# (a fixture that readies the programs, a lock on a place they share). A property's
# value is one word.
#
# ctest reads the suites' cases from their build. Before it is built, ctest lists one
# test in their place, NAME.suites-built, which fails and says how to build them.
function(mono_native_suites)
  set(name "")
  set(depends "")
  set(sets "")
  set(count 0)
  set(section "")
  set(part 2)
  foreach(word IN LISTS ARGN)
    if(word MATCHES "^(NAME|SET|DEPENDS)$" AND section STREQUAL "SET" AND part LESS 2)
      message(FATAL_ERROR "mono_native_suites: a SET without its prefix and description file")
    endif()
    if(word STREQUAL "NAME" OR word STREQUAL "DEPENDS")
      set(section ${word})
    elseif(word STREQUAL "SET")
      set(section SET)
      math(EXPR count "${count} + 1")
      set(part 0)
      string(APPEND sets "list(APPEND MONO_SUITE_SETS ${count})\n")
    elseif(section STREQUAL "NAME")
      set(name ${word})
    elseif(section STREQUAL "DEPENDS")
      list(APPEND depends ${word})
    elseif(section STREQUAL "SET")
      if(part EQUAL 0)
        string(APPEND sets "set(MONO_SUITE_SET_${count}_PREFIX [[${word}]])\n")
      elseif(part EQUAL 1)
        string(APPEND sets "set(MONO_SUITE_SET_${count}_PROPERTIES ENVIRONMENT [[MONO_TESTED_PROGRAMS=${word}]])\n")
      else()
        string(APPEND sets "list(APPEND MONO_SUITE_SET_${count}_PROPERTIES [[${word}]])\n")
      endif()
      math(EXPR part "${part} + 1")
    else()
      message(FATAL_ERROR "mono_native_suites: ${word} where NAME, SET or DEPENDS was due")
    endif()
  endforeach()
  if(NOT name OR count EQUAL 0 OR part LESS 2)
    message(FATAL_ERROR "mono_native_suites: needs a NAME and at least one SET, each with its prefix and description file")
  endif()

  set(suites ${CMAKE_CURRENT_BINARY_DIR}/suites)
  file(WRITE ${suites}-sets.cmake "${sets}")
  include(ExternalProject)
  if(depends)
    set(depends DEPENDS ${depends})
  endif()
  ExternalProject_Add(${name}_suites
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${suites}
    PREFIX ${suites}-steps
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo ${MONO_WARNING_AS_ERROR_ARG} -DMONO_NATIVE_SUITES=${suites}-sets.cmake
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON
    ${depends})

  set(build "cmake --build ${CMAKE_BINARY_DIR} --target ${name}_suites")
  file(WRITE ${suites}-tests.cmake "\
if(EXISTS [[${suites}/tests/programs/CTestTestfile.cmake]])
  include([[${suites}/tests/programs/CTestTestfile.cmake]])
else()
  add_test(${name}.suites-built [[${CMAKE_COMMAND}]] -E echo
    [[The end-to-end suites for these programs are not built: ${build}]])
  set_tests_properties(${name}.suites-built PROPERTIES FAIL_REGULAR_EXPRESSION [[are not built]])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suites}-tests.cmake)
endfunction()
