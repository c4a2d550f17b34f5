# Compiles one case of a negative compile check and fails unless the compiler
# rejects it; the compiler's words are echoed only then, so the test's pass
# pattern cannot match a case that compiled.
# cmake -DCOMPILER=... -DROOT=... -DSOURCE=... -DCASE=... -P expect_compile_error.cmake
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${ROOT} -D${CASE} ${SOURCE}
  RESULT_VARIABLE _result
  OUTPUT_VARIABLE _out
  ERROR_VARIABLE _out)
if(_result EQUAL 0)
  message(FATAL_ERROR "${CASE} compiled; it must not")
endif()
message("${_out}")
