# Cross-compiles for Linux with Debian's g++ for the GNU triplet MONO_TRIPLET (package
# g++-MONO_TRIPLET), given at configure time: -DMONO_TRIPLET=s390x-linux-gnu, say. The
# release build builds each Linux target of packaging/release-targets.txt with it, and
# the s390x and armhf presets their programs and tests. Programs built with it run under
# qemu's user-mode emulator (package qemu-user), which takes the target's loader and
# libraries from /usr/MONO_TRIPLET: ctest and GoogleTest's test discovery run them
# through CMAKE_CROSSCOMPILING_EMULATOR.
if(NOT MONO_TRIPLET)
  message(FATAL_ERROR "cmake/linux-gnu.cmake needs MONO_TRIPLET, the GNU triplet to build for (-DMONO_TRIPLET=...)")
endif()
# CMake reads this file again for each of its checks, in projects of their own: they are
# given the triplet too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MONO_TRIPLET)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${MONO_TRIPLET}")
set(CMAKE_CXX_COMPILER ${MONO_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${MONO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

include(${CMAKE_CURRENT_LIST_DIR}/qemu_user.cmake)
mono_qemu_program(${CMAKE_SYSTEM_PROCESSOR} mono_qemu)
find_program(MONO_QEMU ${mono_qemu})
if(NOT MONO_QEMU)
  message(WARNING "${mono_qemu} not found (Debian package qemu-user): the tests will fail")
  set(MONO_QEMU /usr/bin/${mono_qemu})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${MONO_QEMU} -L /usr/${MONO_TRIPLET})
