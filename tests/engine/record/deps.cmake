# The plug-in host's tests load plug-ins built here from one C source, with
# the tree's sanitizer flags: the full one the tests script, one without
# DrawInit, one with only the required exports, and one per missing required
# export.
set(_plg_variants full nodrawinit minimal
    no_getinterfaceversion no_getmodid no_getmoddataversion no_startup no_shutdown)
foreach(v ${_plg_variants})
  add_library(plg_${v} MODULE ${CMAKE_CURRENT_LIST_DIR}/test_plugin.c)
  string(TOUPPER ${v} V)
  if(v STREQUAL "nodrawinit")
    target_compile_definitions(plg_${v} PRIVATE PLG_TEST_NO_DRAWINIT)
  elseif(v STREQUAL "minimal")
    target_compile_definitions(plg_${v} PRIVATE PLG_TEST_MINIMAL)
  elseif(NOT v STREQUAL "full")
    string(REPLACE "NO_" "" _entry ${V})
    target_compile_definitions(plg_${v} PRIVATE PLG_TEST_NO_${_entry})
  endif()
  target_link_libraries(plg_${v} PRIVATE morvale_options ${CMAKE_DL_LIBS})
  set_target_properties(plg_${v} PROPERTIES PREFIX "" SUFFIX ".dlo" OUTPUT_NAME ${v}
    C_VISIBILITY_PRESET hidden LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_dlo)
  list(APPEND _plg_targets plg_${v})
endforeach()
set(MORVALE_TEST_DEPS ${CMAKE_DL_LIBS})
cmake_language(DEFER CALL add_dependencies engine_record_tests ${_plg_targets})
