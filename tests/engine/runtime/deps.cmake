# The game module's interface (the fake module of the start-up tests), the
# shell's control actions (driven through EngineCall), and
# SDL for the synthetic desktop events of the window tests.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS interface game_shell SDL2::SDL2)
# The plug-in drawing test loads the scriptable plug-in of the record tests.
list(APPEND MORVALE_TEST_DEPS ${CMAKE_DL_LIBS})
cmake_language(DEFER CALL add_dependencies engine_runtime_gl_tests plg_full)
# The telemetry feed rides the demo bike on the generated demo circuit.
cmake_language(DEFER CALL add_dependencies engine_runtime_tests plg_full trackgen_content)
