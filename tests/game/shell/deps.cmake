# Game code is tested against the recording stand-in for the engine.
# The telemetry snapshot reads the finish line from the client's race copy.
set(MORVALE_TEST_DEPS fake_engine game_race)
