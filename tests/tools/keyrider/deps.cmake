# The plug-in test loads the built keyrider.dlo and reads the keys it pushes
# into SDL's event queue.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS SDL2::SDL2 ${CMAKE_DL_LIBS})
