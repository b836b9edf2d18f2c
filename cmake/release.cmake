# The release (MONO_RELEASE, the release preset): each target of packaging/release-targets.txt
# is a build of its own below this one, named SYSTEM-NAME (linux-arm, windows-x86, ...), whose
# cpack run makes that target's tarball or zip; each Debian architecture of the table is a
# package built by dpkg-buildpackage from debian/ (packaging/build_deb.sh), in deb-ARCH/. Every
# file lands in files/, where SHA256SUMS is written again whenever one of them is made; the
# last step (release_files) makes the APT repository and signs the release when
# MONO_SIGNING_KEY names a key (packaging/release_folder.sh).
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
# mono_<id>_<column>: system, name, triplet, link, clash, machine, cpu, uname, debian.
set(mono_columns system name triplet link clash machine cpu uname debian)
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

find_program(MONO_BASH bash REQUIRED)
set(MONO_RELEASE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/release_folder.sh)
# Every file of the release, by name: MONO_RELEASE_FILES; the Debian architectures:
# MONO_RELEASE_DEB_ARCHS, each architecture's package mono_deb_<arch>_file, built with the
# triplet mono_deb_<arch>_triplet.
set(MONO_RELEASE_FILES)
set(MONO_RELEASE_DEB_ARCHS)
foreach(id IN LISTS MONO_RELEASE_TARGETS)
  if(mono_${id}_system STREQUAL "linux")
    set(mono_${id}_file monobitmap-${PROJECT_VERSION}-${id}.tar.gz)
  else()
    set(mono_${id}_file monobitmap-${PROJECT_VERSION}-${id}.zip)
  endif()
  list(APPEND MONO_RELEASE_FILES ${mono_${id}_file})
  if(NOT mono_${id}_debian STREQUAL "-")
    string(REPLACE " " ";" archs "${mono_${id}_debian}")
    foreach(arch IN LISTS archs)
      list(APPEND MONO_RELEASE_DEB_ARCHS ${arch})
      set(mono_deb_${arch}_file monobitmap_${PROJECT_VERSION}_${arch}.deb)
      set(mono_deb_${arch}_triplet ${mono_${id}_triplet})
      set(mono_deb_${arch}_target ${id})
      list(APPEND MONO_RELEASE_FILES ${mono_deb_${arch}_file})
    endforeach()
  endif()
endforeach()
# The step that writes SHA256SUMS over the release files made so far.
set(mono_write_sums ${MONO_BASH} ${MONO_RELEASE_SCRIPT} sums ${MONO_RELEASE_FOLDER} ${MONO_RELEASE_FILES})
set(mono_release_steps)

foreach(id IN LISTS MONO_RELEASE_TARGETS)
  set(args
    -DMONO_TRIPLET=${mono_${id}_triplet}
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DMONO_BUILD_TESTS=OFF
    ${MONO_WARNING_AS_ERROR_ARG}
    -DMONO_PACKAGE_SYSTEM=${id}
    -DMONO_RELEASE_FOLDER=${MONO_RELEASE_FOLDER})
  if(mono_${id}_system STREQUAL "linux")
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
    list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake)
  else()
    message(FATAL_ERROR "packaging/release-targets.txt: ${id}'s system is neither linux nor windows")
  endif()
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
  ExternalProject_Add_Step(release_${id} sums
    COMMAND ${mono_write_sums}
    DEPENDEES install
    ALWAYS ON)
  list(APPEND mono_release_steps release_${id})
endforeach()

# The Debian packages, one architecture at a time after the builds above. A build whose
# warnings are errors makes them errors there too (dpkg-buildflags takes DEB_CXXFLAGS_APPEND).
set(mono_deb_environment)
if(CMAKE_COMPILE_WARNING_AS_ERROR)
  set(mono_deb_environment ${CMAKE_COMMAND} -E env DEB_CXXFLAGS_APPEND=-Werror)
endif()
set(mono_previous ${mono_release_steps})
foreach(arch IN LISTS MONO_RELEASE_DEB_ARCHS)
  add_custom_target(release_deb_${arch} ALL
    COMMAND ${mono_deb_environment} ${MONO_BASH} ${PROJECT_SOURCE_DIR}/packaging/build_deb.sh ${arch} ${PROJECT_SOURCE_DIR}
            ${PROJECT_BINARY_DIR}/deb-${arch} ${MONO_RELEASE_FOLDER}
    COMMAND ${mono_write_sums}
    USES_TERMINAL
    COMMENT "The Debian package for ${arch}")
  add_dependencies(release_deb_${arch} ${mono_previous})
  set(mono_previous release_deb_${arch})
  list(APPEND mono_release_steps release_deb_${arch})
endforeach()

# The whole release: the APT repository, SHA256SUMS and, with a key, the signatures. The key
# is MONO_SIGNING_KEY, given when configuring or in the environment of the build.
set(MONO_SIGNING_KEY "$ENV{MONO_SIGNING_KEY}" CACHE STRING
  "The gpg key (fingerprint, ID or address) that signs the release; empty: unsigned")
set(mono_key_environment)
if(MONO_SIGNING_KEY)
  set(mono_key_environment ${CMAKE_COMMAND} -E env MONO_SIGNING_KEY=${MONO_SIGNING_KEY})
endif()
add_custom_target(release_files ALL
  COMMAND ${mono_key_environment} ${MONO_BASH} ${MONO_RELEASE_SCRIPT} fingerprint ${PROJECT_SOURCE_DIR}/README.md
  COMMAND ${mono_key_environment} ${MONO_BASH} ${MONO_RELEASE_SCRIPT} finish ${MONO_RELEASE_FOLDER} ${MONO_RELEASE_FILES}
  USES_TERMINAL
  COMMENT "The APT repository, SHA256SUMS and the signatures")
add_dependencies(release_files ${mono_release_steps})

option(MONO_RELEASE_TESTS "Test the release's files (tests/release): ctest --preset release" ON)
if(MONO_RELEASE_TESTS)
  enable_testing()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/release ${PROJECT_BINARY_DIR}/tests/release)
endif()
