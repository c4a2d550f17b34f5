# The display tests make windows through the platform layer and read SDL's.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS SDL2::SDL2)
# The image tests make a grey JPEG with the library itself.
find_package(JPEG REQUIRED)
list(APPEND MORVALE_TEST_DEPS JPEG::JPEG)
# The VR tests load a fake wrapper library whose answers they script; it is
# built as a loadable module and found by its path.
if(NOT TARGET fake_vr_wrapper)
  add_library(fake_vr_wrapper MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_vr_wrapper.cpp)
  target_include_directories(fake_vr_wrapper PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fake_vr_wrapper PRIVATE morvale_warnings)
  set_target_properties(fake_vr_wrapper PROPERTIES PREFIX "")
  function(morvale_link_fake_vr_wrapper)
    if(TARGET engine_render_gl_tests)
      add_dependencies(engine_render_gl_tests fake_vr_wrapper)
      target_compile_definitions(engine_render_gl_tests PRIVATE
        FAKE_VR_WRAPPER="$<TARGET_FILE:fake_vr_wrapper>")
    endif()
  endfunction()
  cmake_language(DEFER CALL morvale_link_fake_vr_wrapper)
endif()
