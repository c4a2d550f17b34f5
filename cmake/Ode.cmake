# The dynamics library, built from Debian's source package that setup.sh
# unpacks into third_party/. The tree is copied into the build folder so our
# own replacements (joints and body additions under engine/physics/ode/) can be
# laid over it without touching the unpacked source.
set(MORVALE_ODE_SOURCE "" CACHE PATH "Unpacked ode source tree (default: third_party/ode-*)")
if(NOT MORVALE_ODE_SOURCE)
  file(GLOB _ode_candidates LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/third_party/ode-*)
  foreach(_c ${_ode_candidates})
    if(IS_DIRECTORY ${_c}/ode/src)
      set(MORVALE_ODE_SOURCE ${_c})
    endif()
  endforeach()
endif()
if(NOT MORVALE_ODE_SOURCE OR NOT EXISTS ${MORVALE_ODE_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "ode source not found under third_party/: run scripts/setup.sh")
endif()

set(_ode_copy ${CMAKE_BINARY_DIR}/ode-src)
# Copied from where a linked source tree really lies: a link to it would be
# copied as the link, and the overlay below would then be written into the
# unpacked source that other trees build from.
get_filename_component(_ode_real ${MORVALE_ODE_SOURCE} REALPATH)
set(_ode_overlay ${CMAKE_SOURCE_DIR}/engine/physics/ode)
file(GLOB_RECURSE _ode_overlay_files CONFIGURE_DEPENDS ${_ode_overlay}/*)
set(_ode_stamp_text "${MORVALE_ODE_SOURCE}")
foreach(_f ${_ode_overlay_files})
  file(SHA1 ${_f} _h)
  string(APPEND _ode_stamp_text ";${_f}=${_h}")
endforeach()
set(_ode_stamp_file ${CMAKE_BINARY_DIR}/ode-src.stamp)
set(_ode_old_stamp "")
if(EXISTS ${_ode_stamp_file})
  file(READ ${_ode_stamp_file} _ode_old_stamp)
endif()
if(NOT _ode_old_stamp STREQUAL _ode_stamp_text OR NOT EXISTS ${_ode_copy}/CMakeLists.txt OR IS_SYMLINK ${_ode_copy})
  file(REMOVE_RECURSE ${_ode_copy})
  file(COPY ${_ode_real}/ DESTINATION ${_ode_copy} PATTERN debian EXCLUDE)
  file(WRITE ${_ode_stamp_file} "${_ode_stamp_text}")
endif()
# engine/physics/ode mirrors the library's tree: ode/src/joints/dball.cpp …
# Laid at every configure (a file already alike is not written), and each of
# our files becomes a configure dependency: an edit of our joint is laid
# before the next build.
include(${CMAKE_CURRENT_LIST_DIR}/OdeOverlay.cmake)
morvale_ode_overlay_lay(${_ode_overlay} ${_ode_copy})
morvale_ode_overlay_check(${_ode_overlay} ${_ode_copy})
# The build checks the copy again before the library compiles, whenever a
# laid file changed since: the library's own joint never builds silently.
morvale_ode_overlay_files(${_ode_overlay} _ode_overlay_names)
set(_ode_laid "")
foreach(_f ${_ode_overlay_names})
  list(APPEND _ode_laid ${_ode_copy}/${_f})
endforeach()
set(_ode_checked ${CMAKE_BINARY_DIR}/ode-overlay.checked)
add_custom_command(OUTPUT ${_ode_checked}
  COMMAND ${CMAKE_COMMAND} -DOVERLAY=${_ode_overlay} -DCOPY=${_ode_copy} -P ${CMAKE_CURRENT_LIST_DIR}/OdeOverlay.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${_ode_checked}
  DEPENDS ${_ode_laid} ${_ode_overlay_files} ${CMAKE_CURRENT_LIST_DIR}/OdeOverlay.cmake
  VERBATIM)
add_custom_target(ode_overlay_check DEPENDS ${_ode_checked})

set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(ODE_DOUBLE_PRECISION OFF CACHE BOOL "" FORCE)
set(ODE_WITH_OPCODE ON CACHE BOOL "" FORCE)
set(ODE_WITH_GIMPACT OFF CACHE BOOL "" FORCE)
set(ODE_WITH_LIBCCD OFF CACHE BOOL "" FORCE)
set(ODE_NO_THREADING_INTF ON CACHE BOOL "" FORCE)
set(ODE_NO_BUILTIN_THREADING_IMPL ON CACHE BOOL "" FORCE)
set(ODE_WITH_OU OFF CACHE BOOL "" FORCE)
set(ODE_WITH_DEMOS OFF CACHE BOOL "" FORCE)
set(ODE_WITH_TESTS OFF CACHE BOOL "" FORCE)
set(CMAKE_POLICY_DEFAULT_CMP0072 NEW)
set(CMAKE_POLICY_DEFAULT_CMP0075 NEW)
# Lets the top level turn on link-time optimisation for the library.
set(CMAKE_POLICY_DEFAULT_CMP0069 NEW)
# The library's CMake file asks for an old CMake; the deprecation notice that
# brings is the library's, not a fault of this build.
if(DEFINED CACHE{CMAKE_WARN_DEPRECATED})
  set(_ode_warn_deprecated ${CMAKE_WARN_DEPRECATED})
else()
  set(_ode_warn_deprecated ON)
endif()
set(CMAKE_WARN_DEPRECATED OFF CACHE BOOL "" FORCE)
add_subdirectory(${_ode_copy} ${CMAKE_BINARY_DIR}/ode-build EXCLUDE_FROM_ALL)
set(CMAKE_WARN_DEPRECATED ${_ode_warn_deprecated} CACHE BOOL "" FORCE)
# Linked into executables only: position-dependent code spares the stepper's
# inner loops the indirections.
set_target_properties(ODE PROPERTIES POSITION_INDEPENDENT_CODE OFF)
add_dependencies(ODE ode_overlay_check)
# Our body list walk and space swap are compiled inside the library: they
# need its private headers.
target_sources(ODE PRIVATE ${_ode_copy}/ode/src/body_list.cpp ${_ode_copy}/ode/src/space_swap.cpp)
# Floating-point contraction off as in our own code: fused multiply-adds
# would make the release and sanitized builds step a world differently.
target_compile_options(ODE PRIVATE -w -ffp-contract=off)
# The library reads no errno after its maths calls: its square roots inline.
# The solver's row update, called once per constraint row and iteration, is
# larger than the compiler inlines on its own; inlined into its loop, the
# loop's context loads come out of it. Neither changes any result.
target_compile_options(ODE PRIVATE -fno-math-errno)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(ODE PRIVATE --param=max-inline-insns-auto=200)
endif()
# Our code sees the library's headers as system headers: their warnings under
# C++20 are not ours to fix.
get_target_property(_ode_includes ODE INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(ODE PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_ode_includes}")
