# The slipstream test puts a remote bike ahead of the kart.
set(MORVALE_TEST_DEPS engine_bike)
