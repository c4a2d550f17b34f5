# Game code is tested against the recording stand-in for the engine.
set(MORVALE_TEST_DEPS fake_engine)
