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
  target_link_libraries(ipl_${v} PRIVATE morvale_warnings)
  set_target_properties(ipl_${v} PROPERTIES PREFIX "" SUFFIX ".dli" OUTPUT_NAME ${v}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_plugins)
  list(APPEND _ipl_targets ipl_${v})
endforeach()
cmake_language(DEFER CALL add_dependencies engine_input_tests ${_ipl_targets})

# Fake head-tracker libraries under the names the program looks for, one
# folder of good ones and one of faulty ones (a wrong signature, a missing
# entry).
set(_htr_libs
  "good FREETRACK FreeTrackClient64" "good KINECT kinect" "good TRACKIR NPClient64"
  "bad FREETRACK_MISSING FreeTrackClient64" "bad KINECT_MISSING kinect" "bad TRACKIR_BADSIG NPClient64")
foreach(entry ${_htr_libs})
  separate_arguments(parts UNIX_COMMAND "${entry}")
  list(GET parts 0 folder)
  list(GET parts 1 variant)
  list(GET parts 2 file)
  set(t htr_${folder}_${file})
  add_library(${t} MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_tracker.cpp)
  target_compile_definitions(${t} PRIVATE HTR_FAKE_${variant})
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${t} PRIVATE morvale_warnings)
  set_target_properties(${t} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME ${file}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_trackers/${folder})
  list(APPEND _htr_targets ${t})
endforeach()
cmake_language(DEFER CALL add_dependencies engine_input_tests ${_htr_targets})
