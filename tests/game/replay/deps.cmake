# Replay tests run against the recording stand-in for the engine with the
# real recording streams passed through.
set(MORVALE_TEST_DEPS fake_engine)
