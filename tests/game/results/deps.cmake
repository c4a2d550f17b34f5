# Results tests run against the recording stand-in for the engine, which
# hands files, listings, INI and documents to the real engine; the dialog
# test on a real window drives the engine's GUI and input with SDL events
# over the UI kit the build generates.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS fake_engine engine_gui engine_input engine_runtime SDL2::SDL2)
cmake_language(DEFER CALL add_dependencies game_results_gl_tests uigen_content fontgen_content)
