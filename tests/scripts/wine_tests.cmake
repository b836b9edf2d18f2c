# The Windows programs of the mingw and mingw-x86 presets, run under wine: the 64-bit ones
# under Debian's wine64 loader, the 32-bit ones under the 32-bit loader of wine32 (an i386
# package). Every test but the console's shares one fresh wine prefix, made by the
# wine.setup fixture (wine's first start in a prefix is slow) and removed by wine.cleanup.

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(wine_bits 64)
  set(wine_loader wine64)
  set(wine_package wine64)
else()
  set(wine_bits 32)
  set(wine_loader wine)
  set(wine_package wine32:i386)
endif()
# The loaders themselves, in /usr/lib/wine: /usr/bin/wine, when there, is a script that
# picks one of them.
find_program(WINE NAMES ${wine_loader} HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT WINE)
  message(WARNING "${wine_loader} not found (Debian package ${wine_package}): the wine tests will fail")
  set(WINE /usr/lib/wine/${wine_loader})
endif()

# Every wine test runs with address space randomisation off, which the processes it starts
# inherit (see wine_run.sh): a 64-bit wine otherwise now and then fails to start a program.
find_program(SETARCH setarch REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# The programs again, from the same sources, with every fclose failing.
foreach(program IN ITEMS monolook monosketch)
  mono_program_variant(${program}_fclose_fails ${program})
  target_sources(${program}_fclose_fails PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/fclose_fails.cpp)
  target_link_options(${program}_fclose_fails PRIVATE -Wl,--wrap=fclose)
endforeach()

set(wine_environment
  WINE=${WINE}
  WINE_PACKAGE=${wine_package}
  WINEPREFIX=${CMAKE_CURRENT_BINARY_DIR}/wine-prefix
  MONOLOOK_EXE=$<TARGET_FILE:monolook>
  MONOSKETCH_EXE=$<TARGET_FILE:monosketch>
  MONOLOOK_CLOSE_FAILS_EXE=$<TARGET_FILE:monolook_fclose_fails>
  MONOSKETCH_CLOSE_FAILS_EXE=$<TARGET_FILE:monosketch_fclose_fails>
  SAMPLE=${PROJECT_SOURCE_DIR}/samples/intelww4.bmp
  BMP_REFERENCE=$<TARGET_FILE:bmp_reference>
  BMP_REFERENCE_RUNNER=${WINE})

set(wine_cases sketch-reads-its-fixed-place sketch-close-failure look-close-failure)

foreach(name IN ITEMS setup cleanup ${wine_cases})
  add_test(NAME wine.${name} COMMAND ${SETARCH} -R ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/wine_test.sh ${name})
  set_tests_properties(wine.${name} PROPERTIES ENVIRONMENT "${wine_environment}" TIMEOUT 300)
endforeach()
set_tests_properties(wine.setup PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 900)
set_tests_properties(wine.cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)
list(TRANSFORM wine_cases PREPEND wine. OUTPUT_VARIABLE wine_case_tests)
set_tests_properties(${wine_case_tests} PROPERTIES FIXTURES_REQUIRED wine_prefix)
# monosketch.exe reads one fixed place on drive C:, which these tests fill in turn.
set_tests_properties(wine.sketch-reads-its-fixed-place wine.sketch-close-failure
  PROPERTIES RESOURCE_LOCK monosketch_fixed_path)

# The end-to-end suites (tests/programs) on these programs: a native build of the suites,
# made in suites/ when this build is built, starts each program through wine_run.sh under
# the loader above, in the prefix of wine.setup. Their tests join this build's as wine.*,
# after wine.setup and, like the cases above, one at a time at monosketch.exe's fixed place.
include(ExternalProject)
set(wine_suites ${CMAKE_CURRENT_BINARY_DIR}/suites)
file(GENERATE OUTPUT ${wine_suites}-programs.cmake CONTENT "\
set(MONO_WINDOWS_MONOLOOK [[$<TARGET_FILE:monolook>]])
set(MONO_WINDOWS_MONOSKETCH [[$<TARGET_FILE:monosketch>]])
set(MONO_WINDOWS_MONOLOOK_DRAWING_FAILS [[$<TARGET_FILE:monolook_drawing_fails>]])
set(MONO_WINDOWS_MONOSKETCH_DRAWING_FAILS [[$<TARGET_FILE:monosketch_drawing_fails>]])
set(MONO_WINDOWS_PROGRAM_BITS ${wine_bits})
set(MONO_PROGRAM_LAUNCHER [[${BASH}]] [[${CMAKE_CURRENT_SOURCE_DIR}/wine_run.sh]] [[${WINE}]]
    [[${CMAKE_CURRENT_BINARY_DIR}/wine-prefix]])
set(MONO_WINDOWS_TEST_PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK monosketch_fixed_path)
")
ExternalProject_Add(wine_suites
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${wine_suites}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo ${MONO_WARNING_AS_ERROR_ARG} -DMONO_WINDOWS_PROGRAMS=${wine_suites}-programs.cmake
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON
  DEPENDS monolook monosketch monolook_drawing_fails monosketch_drawing_fails)
# ctest reads the suites' tests from their build; before it is built, one test says so and fails.
file(WRITE ${wine_suites}-tests.cmake "\
if(EXISTS [[${wine_suites}/tests/programs/CTestTestfile.cmake]])
  include([[${wine_suites}/tests/programs/CTestTestfile.cmake]])
else()
  add_test(wine.suites-built [[${CMAKE_COMMAND}]] -E false)
endif()
")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${wine_suites}-tests.cmake)

# monolook.exe in wine's console, on a terminal that tmux gives it, under code pages 437,
# 852 and 65001 (skipped when wine or tmux is missing). It makes a wine prefix of its own
# in a temporary folder, since it stops that prefix's wineserver when it ends.
set(wine_console_environment
  WINE=${WINE}
  WINE_PACKAGE=${wine_package}
  MONOLOOK_EXE=$<TARGET_FILE:monolook>
  SAMPLE=${PROJECT_SOURCE_DIR}/samples/intelww4.bmp
  BMP_REFERENCE=$<TARGET_FILE:bmp_reference>
  BMP_REFERENCE_RUNNER=${WINE})
add_test(NAME wine.look-in-wine-console COMMAND ${SETARCH} -R ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/wine_console_test.sh)
set_tests_properties(wine.look-in-wine-console PROPERTIES
  ENVIRONMENT "${wine_console_environment}" SKIP_RETURN_CODE 77 TIMEOUT 900)
