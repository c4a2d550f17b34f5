# Our replacements for files of the dynamics library (engine/physics/ode/,
# mirroring the library's tree) laid over the build's copy of it, and the
# check that the copy holds them. Included by Ode.cmake, and run as a script
# by the build before the library compiles:
#   cmake -DOVERLAY=<our tree> -DCOPY=<the copy> -P OdeOverlay.cmake
cmake_policy(VERSION 3.20)

# The files of ours under overlay; fails when our joint is not among them.
function(morvale_ode_overlay_files overlay out)
  file(GLOB_RECURSE _files RELATIVE ${overlay} ${overlay}/*)
  if(NOT "ode/src/joints/dball.cpp" IN_LIST _files)
    message(FATAL_ERROR "${overlay}/ode/src/joints/dball.cpp is missing: the library's own joint would be built")
  endif()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# Writes each of our files over the copy's whatever the two files' times:
# file(COPY) skips a file whose time is within a second of the one it would
# replace, and a library unpacked in the same second as our checkout kept its
# own joint. A file already alike is left untouched, so nothing rebuilds.
function(morvale_ode_overlay_lay overlay copy)
  morvale_ode_overlay_files(${overlay} _files)
  foreach(_f ${_files})
    configure_file(${overlay}/${_f} ${copy}/${_f} COPYONLY)
  endforeach()
endfunction()

# Fails, naming the file, unless every file of ours is in the copy as it is in
# our tree.
function(morvale_ode_overlay_check overlay copy)
  morvale_ode_overlay_files(${overlay} _files)
  foreach(_f ${_files})
    file(SHA1 ${overlay}/${_f} _ours)
    set(_laid "")
    if(EXISTS ${copy}/${_f})
      file(SHA1 ${copy}/${_f} _laid)
    endif()
    if(NOT _laid STREQUAL _ours)
      message(FATAL_ERROR "${copy}/${_f} is not ours (${overlay}/${_f}): configure the build again to lay it")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  morvale_ode_overlay_check(${OVERLAY} ${COPY})
endif()
