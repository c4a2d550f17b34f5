# The schema test compares the harness with the race game's own schema.
set(MORVALE_TEST_DEPS game_multiplayer)
