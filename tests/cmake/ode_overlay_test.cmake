# Our files laid over a copy of the library whose files bear the same time
# as ours (a library unpacked in the second our tree was checked out): the
# copy holds ours. A copy holding the library's own joint fails the check.
#   cmake -DSOURCE=<source tree> -DWORK=<empty folder> -P ode_overlay_test.cmake
include(${SOURCE}/cmake/OdeOverlay.cmake)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/library/ode/src/joints/dball.cpp "library's joint\n")
file(WRITE ${WORK}/library/ode/src/joints/dball.h "library's header\n")
file(WRITE ${WORK}/library/ode/src/joint.cpp "library's other joints\n")
file(WRITE ${WORK}/ours/ode/src/joints/dball.cpp "our joint\n")
file(WRITE ${WORK}/ours/ode/src/joints/dball.h "our header\n")
file(WRITE ${WORK}/ours/ode/src/body_list.cpp "our addition\n")
file(GLOB_RECURSE _all ${WORK}/*)
execute_process(COMMAND touch -d "2024-05-01 12:00:00" ${_all} COMMAND_ERROR_IS_FATAL ANY)
# As Ode.cmake copies the library: file times kept.
file(COPY ${WORK}/library/ DESTINATION ${WORK}/copy)

function(expect_text file text)
  file(READ ${file} _got)
  if(NOT _got STREQUAL text)
    message(FATAL_ERROR "${file} holds \"${_got}\", not \"${text}\"")
  endif()
endfunction()

morvale_ode_overlay_lay(${WORK}/ours ${WORK}/copy)
expect_text(${WORK}/copy/ode/src/joints/dball.cpp "our joint\n")
expect_text(${WORK}/copy/ode/src/joints/dball.h "our header\n")
expect_text(${WORK}/copy/ode/src/body_list.cpp "our addition\n")
expect_text(${WORK}/copy/ode/src/joint.cpp "library's other joints\n")

# check <expected result> <expected text in the error>: the build's check.
function(check want text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DOVERLAY=${WORK}/ours -DCOPY=${WORK}/copy
    -P ${SOURCE}/cmake/OdeOverlay.cmake RESULT_VARIABLE _r ERROR_VARIABLE _e)
  # CMake wraps a long message across lines.
  string(REGEX REPLACE "[ \n]+" " " _e "${_e}")
  if((want EQUAL 0) AND NOT (_r EQUAL 0))
    message(FATAL_ERROR "the check failed on our files: ${_e}")
  endif()
  if(NOT (want EQUAL 0) AND ((_r EQUAL 0) OR NOT _e MATCHES "${text}"))
    message(FATAL_ERROR "the check gave ${_r} without \"${text}\": ${_e}")
  endif()
endfunction()
check(0 "")
file(COPY_FILE ${WORK}/library/ode/src/joints/dball.cpp ${WORK}/copy/ode/src/joints/dball.cpp)
check(1 "copy/ode/src/joints/dball.cpp is not ours")
# Laid again, whatever the times: ours once more.
morvale_ode_overlay_lay(${WORK}/ours ${WORK}/copy)
check(0 "")
file(REMOVE ${WORK}/copy/ode/src/body_list.cpp)
check(1 "copy/ode/src/body_list.cpp is not ours")
# Without our joint in our tree the library's own would be built.
file(REMOVE ${WORK}/ours/ode/src/joints/dball.cpp)
check(1 "ours/ode/src/joints/dball.cpp is missing")
file(REMOVE_RECURSE ${WORK})
