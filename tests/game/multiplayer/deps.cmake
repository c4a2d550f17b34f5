# Multiplayer tests run against the recording stand-in for the engine and the
# real race model.
set(MORVALE_TEST_DEPS fake_engine)
