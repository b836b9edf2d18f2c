# The Linux tarballs of static programs, for each processor in MONO_LINUX_TARBALLS
# (the package preset: x86_64 and aarch64). Each is a build of its own below this one,
# linux-<processor>/, configured as this build is (build type, hardening, the Debian
# package's layout) with MONO_STATIC=ON: the host's compiler for the host's processor,
# cmake/<processor>-linux-gnu.cmake for another. Building this project builds them; the
# package preset's package steps run cpack with their CPack configurations,
# linux-<processor>/CPackConfig.cmake, and they put their tarballs here, beside the
# Debian package (MONO_PACKAGE_DIRECTORY).
include(ExternalProject)

foreach(processor IN LISTS MONO_LINUX_TARBALLS)
  set(compiler_args)
  if(processor STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
    list(APPEND compiler_args -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
  else()
    set(toolchain ${PROJECT_SOURCE_DIR}/cmake/${processor}-linux-gnu.cmake)
    if(NOT EXISTS ${toolchain})
      message(FATAL_ERROR "No toolchain file for the ${processor} tarball: ${toolchain} is missing")
    endif()
    list(APPEND compiler_args -DCMAKE_TOOLCHAIN_FILE=${toolchain})
  endif()
  # The builds run one at a time (the console pool), after this build's own programs, so
  # that no more compilers run at once than the build's parallel level allows.
  ExternalProject_Add(linux_${processor}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/linux-${processor}
    PREFIX ${PROJECT_BINARY_DIR}/linux-${processor}-steps
    CMAKE_ARGS
      ${compiler_args}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX}
      -DMONO_BUILD_TESTS=OFF
      -DMONO_HARDEN=${MONO_HARDEN}
      -DMONO_PACKAGE=${MONO_PACKAGE}
      -DMONO_STATIC=ON
      -DMONO_PACKAGE_DIRECTORY=${PROJECT_BINARY_DIR}
    DEPENDS monolook monosketch
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)
endforeach()
