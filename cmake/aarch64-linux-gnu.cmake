# Cross-compiles for 64-bit ARM (aarch64: ARM servers, 64-bit Raspberry Pi systems) with
# Debian's g++-aarch64-linux-gnu. The package preset builds the linux-aarch64 tarball's
# static programs with it (cmake/linux_tarballs.cmake). Programs built with it run under
# qemu's user-mode emulator (package qemu-user), which takes the target's loader and
# libraries from /usr/aarch64-linux-gnu: ctest and GoogleTest's test discovery run them
# through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(AARCH64_TRIPLET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER ${AARCH64_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${AARCH64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QEMU_AARCH64 qemu-aarch64)
if(NOT QEMU_AARCH64)
  message(WARNING "qemu-aarch64 not found (Debian package qemu-user): the tests will fail")
  set(QEMU_AARCH64 /usr/bin/qemu-aarch64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L /usr/${AARCH64_TRIPLET})
