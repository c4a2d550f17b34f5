# The display tests make windows through the platform layer and read SDL's.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS SDL2::SDL2)
