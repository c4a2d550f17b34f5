# Race tests run against the recording stand-in for the engine, with the
# demo circuit loaded into the server's physics world; the driver that turns
# track positions into position samples is shared by the race tests.
if(NOT TARGET race_test_driver)
  add_library(race_test_driver STATIC ${CMAKE_CURRENT_LIST_DIR}/race_driver.cpp ${CMAKE_CURRENT_LIST_DIR}/race_mirror.cpp)
  target_link_libraries(race_test_driver PUBLIC morvale_options game_race fake_engine)
  target_compile_definitions(race_test_driver PRIVATE MORVALE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(race_test_driver trackgen_content)
endif()
set(MORVALE_TEST_DEPS race_test_driver fake_engine)
