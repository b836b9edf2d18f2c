# CPack: a .tar.gz of the Debian package's files with static programs from a MONO_STATIC
# build, a zip of the Windows programs from a Windows build. The Debian packages are built by
# dpkg-buildpackage (debian/). `cmake --workflow --preset release` makes them all
# (cmake/release.cmake). The packages land in the build folder.
set(CPACK_PACKAGE_NAME monobitmap)
set(CPACK_PACKAGE_VENDOR "the monobitmap authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The packages' time stamps: SOURCE_DATE_EPOCH, or the last commit's time when it is
# unset, taken when cpack runs (cmake/source_date_epoch.cmake).
find_package(Git QUIET)
set(CPACK_MONO_GIT "${GIT_EXECUTABLE}")
set(CPACK_MONO_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/source_date_epoch.cmake)

# The release build (cmake/release.cmake) gives each of its builds the folder of the
# release, MONO_RELEASE_FOLDER: every cpack run copies the packages it made there
# (cmake/release_files.cmake).
set(MONO_RELEASE_FOLDER "" CACHE PATH "Folder of the release, which cpack copies its packages to (none when empty)")
if(MONO_RELEASE_FOLDER)
  set(CPACK_MONO_RELEASE_FOLDER ${MONO_RELEASE_FOLDER})
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/release_files.cmake)
endif()

# monobitmap-<version>-<system>-<processor>, or the name a release target gives.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" mono_package_system)
set(MONO_PACKAGE_SYSTEM ${mono_package_system} CACHE STRING "The system and processor in the package's file name")
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${MONO_PACKAGE_SYSTEM})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  # monobitmap-<version>-linux-<processor>.tar.gz: the files of the Debian package, in
  # monobitmap-<version>-linux-<processor>/usr/, with programs that need no library when
  # built with MONO_STATIC.
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

include(CPack)
