# Run by cpack after it has made its packages (CPACK_POST_BUILD_SCRIPTS) in a build of
# the release: copies them into the release's folder, CPACK_MONO_RELEASE_FOLDER, where the
# release build then writes SHA256SUMS (packaging/release_folder.sh).
# The packages are still in cpack's work folder; they go to the build folder next,
# unchanged.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(COPY "${package}" DESTINATION "${CPACK_MONO_RELEASE_FOLDER}")
endforeach()
