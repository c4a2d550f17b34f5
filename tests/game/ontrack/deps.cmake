# On-track display tests run against the recording stand-in for the engine,
# which hands files and INI services to the real engine, and the real race
# model's client copy.
set(MORVALE_TEST_DEPS fake_engine)
