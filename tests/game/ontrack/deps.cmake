# On-track display tests run against the recording stand-in for the engine,
# which hands files and INI services to the real engine, and the real race
# model's client copy.
set(MORVALE_TEST_DEPS fake_engine)
# The pictures of the HUD and the pitboard open a window as the renderer's
# tests do.
find_package(SDL2 REQUIRED)
list(APPEND MORVALE_TEST_DEPS SDL2::SDL2)
