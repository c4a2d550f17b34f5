# The picture test is the program's top: it hands the library EngineCall.
set(MORVALE_TEST_DEPS engine_runtime)
