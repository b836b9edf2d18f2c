# mono_qemu_program(PROCESSOR OUT): the name of qemu-user's emulator for programs of
# PROCESSOR, the first word of a GNU triplet: qemu-PROCESSOR, but for the processors qemu
# names otherwise.
function(mono_qemu_program processor out)
  if(processor STREQUAL "powerpc64le")
    set(processor ppc64le)
  elseif(processor MATCHES "^i[3-6]86$")
    set(processor i386)
  endif()
  set(${out} qemu-${processor} PARENT_SCOPE)
endfunction()
