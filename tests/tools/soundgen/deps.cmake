set(MORVALE_TEST_DEPS engine_audio)
