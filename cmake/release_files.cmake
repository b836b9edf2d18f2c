# Run by cpack after it has made its packages (CPACK_POST_BUILD_SCRIPTS) in a build of
# the release: copies them into the release's folder, CPACK_MONO_RELEASE_FOLDER. The
# release build's own run, the last of the release (the Debian package), is given every
# release file's name in CPACK_MONO_RELEASE_FILES: it then writes SHA256SUMS there, one
# `SUM  NAME` line a file, sorted by name, as `sha256sum -c SHA256SUMS` reads them, and
# fails when a file is missing.
# The packages are still in cpack's work folder; they go to the build folder next,
# unchanged.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(COPY "${package}" DESTINATION "${CPACK_MONO_RELEASE_FOLDER}")
endforeach()
if(NOT CPACK_MONO_RELEASE_FILES)
  return()
endif()

set(mono_names ${CPACK_MONO_RELEASE_FILES})
list(SORT mono_names)
set(mono_sums "")
foreach(name IN LISTS mono_names)
  if(NOT EXISTS "${CPACK_MONO_RELEASE_FOLDER}/${name}")
    message(FATAL_ERROR "${name} is missing from ${CPACK_MONO_RELEASE_FOLDER}: the release is not whole")
  endif()
  file(SHA256 "${CPACK_MONO_RELEASE_FOLDER}/${name}" sum)
  string(APPEND mono_sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${CPACK_MONO_RELEASE_FOLDER}/SHA256SUMS" "${mono_sums}")
message(STATUS "Release sums written to ${CPACK_MONO_RELEASE_FOLDER}/SHA256SUMS")
