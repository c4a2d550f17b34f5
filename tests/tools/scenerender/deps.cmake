# The picture test is the program's top: it hands the library EngineCall.
# The mirror picture writes its models with modelgen's writers; the skid
# strip runs the game's effects module against the real engine.
set(MORVALE_TEST_DEPS engine_runtime tools_modelgen game_presentation)
