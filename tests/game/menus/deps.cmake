# Garage tests run against the recording stand-in for the engine, which hands
# files, documents and the setup services to the real engine; the demo bike
# is created in the real physics world.
set(MORVALE_TEST_DEPS fake_engine engine_bike engine_physics)
