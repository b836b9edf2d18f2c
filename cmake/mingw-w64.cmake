# Cross-compiles for Windows with Debian's MinGW-w64 g++ for the triplet MONO_TRIPLET
# (x86_64-w64-mingw32: package g++-mingw-w64-x86-64; i686-w64-mingw32: g++-mingw-w64-i686),
# given at configure time. The programs are linked statically, so each .exe runs alone on
# a Windows machine (or under wine) without the compiler's runtime DLLs beside it.
if(NOT MONO_TRIPLET)
  message(FATAL_ERROR "cmake/mingw-w64.cmake needs MONO_TRIPLET, the MinGW-w64 triplet to build for (-DMONO_TRIPLET=...)")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MONO_TRIPLET)

set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${MONO_TRIPLET}")
set(CMAKE_CXX_COMPILER ${MONO_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${MONO_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MONO_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
