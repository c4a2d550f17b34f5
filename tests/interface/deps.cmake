set(MORVALE_TEST_DEPS fake_engine)
