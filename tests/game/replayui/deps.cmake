# The replay screens' tests run against the recording stand-in for the
# engine with files, listings, INI and the recording streams passed to the
# real engine, over the demo content.
set(MORVALE_TEST_DEPS fake_engine)
cmake_language(DEFER CALL add_dependencies game_replayui_tests trackgen_content)
