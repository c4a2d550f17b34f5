# The picture test is the program's top: it hands the library EngineCall.
# The mirror picture writes its models with modelgen's writers; the skid
# strip runs the game's effects module against the real engine, the track
# scene picture the on-track display's scene load.
set(MORVALE_TEST_DEPS engine_runtime tools_modelgen game_presentation game_ontrack)
