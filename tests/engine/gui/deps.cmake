# The runtime tests push SDL mouse events into the window.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS SDL2::SDL2)
