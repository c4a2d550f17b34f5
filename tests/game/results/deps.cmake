# Results tests run against the recording stand-in for the engine, which
# hands files, listings, INI and documents to the real engine.
set(MORVALE_TEST_DEPS fake_engine)
