# The game module's interface (the fake module of the start-up tests), the
# shell's control actions (driven through EngineCall), and
# SDL for the synthetic desktop events of the window tests.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS interface game_shell SDL2::SDL2)
