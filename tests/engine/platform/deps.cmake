# The window tests push synthetic SDL events.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS SDL2::SDL2)
