# The release (MONO_RELEASE, the release preset): this build makes the Debian package, and
# each target of packaging/release-targets.txt is a build of its own below it, named
# SYSTEM-NAME (linux-arm, windows-x86, ...), which makes that target's package. Every
# package is copied into files/, where the Debian package's cpack run, the last, writes
# SHA256SUMS over all of them (cmake/release_files.cmake).
#
# With MONO_RELEASE_TESTS, the release's tests (tests/release) check those files as a user
# gets them: ctest --preset release.
include(ExternalProject)

set(MONO_RELEASE_FOLDER ${PROJECT_BINARY_DIR}/files)
# A new configuration starts a new release: no file of an earlier one stays to be checked
# or summed.
file(REMOVE_RECURSE ${MONO_RELEASE_FOLDER})
file(MAKE_DIRECTORY ${MONO_RELEASE_FOLDER})

# The table, read into MONO_RELEASE_TARGETS (the ids, SYSTEM-NAME) and, for each id,
# mono_<id>_<column>: system, name, triplet, link, clash, machine, cpu, uname.
set(mono_columns system name triplet link clash machine cpu uname)
set(MONO_RELEASE_TABLE ${PROJECT_SOURCE_DIR}/packaging/release-targets.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MONO_RELEASE_TABLE})
file(STRINGS ${MONO_RELEASE_TABLE} mono_lines REGEX "^[^#]")
set(MONO_RELEASE_TARGETS)
foreach(line IN LISTS mono_lines)
  string(REPLACE "|" ";" cells "${line}")
  list(LENGTH cells count)
  list(LENGTH mono_columns expected)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "packaging/release-targets.txt: ${count} columns, not ${expected}, in: ${line}")
  endif()
  set(values)
  foreach(cell IN LISTS cells)
    string(STRIP "${cell}" cell)
    list(APPEND values "${cell}")
  endforeach()
  list(GET values 0 system)
  list(GET values 1 name)
  set(id ${system}-${name})
  foreach(column IN LISTS mono_columns)
    list(FIND mono_columns ${column} index)
    list(GET values ${index} mono_${id}_${column})
  endforeach()
  list(APPEND MONO_RELEASE_TARGETS ${id})
endforeach()

# The Debian package's name: CPack's, with the architecture dpkg gives this system.
find_program(MONO_DPKG dpkg REQUIRED)
execute_process(COMMAND ${MONO_DPKG} --print-architecture OUTPUT_VARIABLE mono_deb_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${mono_deb_architecture})
set(MONO_RELEASE_DEB monobitmap_${PROJECT_VERSION}_${mono_deb_architecture}.deb)
set(CPACK_MONO_RELEASE_FILES ${MONO_RELEASE_DEB})

foreach(id IN LISTS MONO_RELEASE_TARGETS)
  set(args
    -DMONO_TRIPLET=${mono_${id}_triplet}
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DMONO_BUILD_TESTS=OFF
    ${MONO_WARNING_AS_ERROR_ARG}
    -DMONO_PACKAGE_SYSTEM=${id}
    -DMONO_RELEASE_FOLDER=${MONO_RELEASE_FOLDER})
  if(mono_${id}_system STREQUAL "linux")
    set(mono_${id}_file monobitmap-${PROJECT_VERSION}-${id}.tar.gz)
    if(mono_${id}_link STREQUAL "static-pie")
      set(pie ON)
    elseif(mono_${id}_link STREQUAL "static")
      set(pie OFF)
    else()
      message(FATAL_ERROR "packaging/release-targets.txt: ${id}'s link is ${mono_${id}_link}, not static-pie or static")
    endif()
    if(mono_${id}_clash STREQUAL "probes")
      set(clash ON)
    elseif(mono_${id}_clash STREQUAL "none")
      set(clash OFF)
    else()
      message(FATAL_ERROR "packaging/release-targets.txt: ${id}'s stack clash is ${mono_${id}_clash}, not probes or none")
    endif()
    list(APPEND args
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/linux-gnu.cmake
      -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX}
      -DMONO_HARDEN=${MONO_HARDEN}
      -DMONO_PACKAGE=${MONO_PACKAGE}
      -DMONO_STATIC=ON
      -DMONO_STATIC_PIE=${pie}
      -DMONO_STACK_CLASH=${clash})
  elseif(mono_${id}_system STREQUAL "windows")
    set(mono_${id}_file monobitmap-${PROJECT_VERSION}-${id}.zip)
    list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake)
  else()
    message(FATAL_ERROR "packaging/release-targets.txt: ${id}'s system is neither linux nor windows")
  endif()
  list(APPEND CPACK_MONO_RELEASE_FILES ${mono_${id}_file})
  # A build keeps the compiler it was first configured with: its toolchain file names
  # TRIPLET-g++, but CMake finds a build's compiler once, and configuring it again with
  # another MONO_TRIPLET would build the old triplet's programs under the new line of the
  # table. A target whose triplet is not the one its build was made for (as recorded
  # beside its steps) is built again from nothing.
  set(record ${PROJECT_BINARY_DIR}/${id}-steps/triplet)
  set(built_for "")
  if(EXISTS ${record})
    file(READ ${record} built_for)
  endif()
  if(NOT built_for STREQUAL mono_${id}_triplet)
    file(REMOVE_RECURSE ${PROJECT_BINARY_DIR}/${id} ${PROJECT_BINARY_DIR}/${id}-steps)
    file(WRITE ${record} ${mono_${id}_triplet})
  endif()
  # One build at a time (the console pool), after this build's own programs, so that no
  # more compilers run at once than the build's parallel level allows. Its cpack run copies
  # its package into the release's folder.
  ExternalProject_Add(release_${id}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/${id}
    PREFIX ${PROJECT_BINARY_DIR}/${id}-steps
    CMAKE_ARGS ${args}
    DEPENDS monolook monosketch
    BUILD_ALWAYS ON
    INSTALL_COMMAND ${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON
    USES_TERMINAL_INSTALL ON)
endforeach()

option(MONO_RELEASE_TESTS "Test the release's files (tests/release): ctest --preset release" ON)
if(MONO_RELEASE_TESTS)
  enable_testing()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/release ${PROJECT_BINARY_DIR}/tests/release)
endif()
