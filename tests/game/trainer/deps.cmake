# Trainer tests run against the recording stand-in for the engine with the
# real trainer recordings and files passed through.
set(MORVALE_TEST_DEPS fake_engine)
