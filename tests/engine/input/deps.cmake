# The input tests push SDL events and attach SDL's virtual joysticks; the
# controller plug-ins they load are built here from one source, one variant
# per fault.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS SDL2::SDL2)
set(_ipl_variants good3 good4 badversion missing failstart liar)
foreach(v ${_ipl_variants})
  add_library(ipl_${v} MODULE ${CMAKE_CURRENT_LIST_DIR}/test_plugin.cpp)
  string(TOUPPER ${v} V)
  target_compile_definitions(ipl_${v} PRIVATE IPL_TEST_${V})
  target_include_directories(ipl_${v} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(ipl_${v} PROPERTIES PREFIX "" SUFFIX ".dli" OUTPUT_NAME ${v}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_plugins)
  list(APPEND _ipl_targets ipl_${v})
endforeach()
cmake_language(DEFER CALL add_dependencies engine_input_tests ${_ipl_targets})
