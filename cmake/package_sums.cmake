# Run by cpack after it has made its packages (CPACK_POST_BUILD_SCRIPTS): writes the
# SHA-256 sum of each package it made in SHA256SUMS beside them, one `SUM  NAME` line a
# package, sorted by name, as `sha256sum -c SHA256SUMS` reads them. The lines of packages
# made by other cpack runs into the same folder (the package preset's tarballs, made from
# builds of their own) are kept while their files are there; a package made again gets
# its new sum.
# The packages are still in cpack's work folder; they go to CPACK_PACKAGE_DIRECTORY next,
# unchanged.
set(mono_folder "${CPACK_PACKAGE_DIRECTORY}")
set(mono_names)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  file(SHA256 "${package}" "mono_sum_${name}")
  list(APPEND mono_names "${name}")
endforeach()
if(NOT mono_names)
  return()
endif()

set(mono_sums_file "${mono_folder}/SHA256SUMS")
if(EXISTS "${mono_sums_file}")
  file(STRINGS "${mono_sums_file}" mono_lines)
  foreach(line IN LISTS mono_lines)
    if(line MATCHES "^([0-9a-f]+)  (.+)$")
      set(name "${CMAKE_MATCH_2}")
      if(NOT name IN_LIST mono_names AND EXISTS "${mono_folder}/${name}")
        set("mono_sum_${name}" "${CMAKE_MATCH_1}")
        list(APPEND mono_names "${name}")
      endif()
    endif()
  endforeach()
endif()

list(SORT mono_names)
set(mono_sums "")
foreach(name IN LISTS mono_names)
  string(APPEND mono_sums "${mono_sum_${name}}  ${name}\n")
endforeach()
file(WRITE "${mono_sums_file}" "${mono_sums}")
message(STATUS "Package sums written to ${mono_sums_file}")
