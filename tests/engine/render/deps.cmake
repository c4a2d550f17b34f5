# The display tests make windows through the platform layer and read SDL's.
find_package(SDL2 REQUIRED)
set(MORVALE_TEST_DEPS SDL2::SDL2)
# The image tests make a grey JPEG with the library itself.
find_package(JPEG REQUIRED)
list(APPEND MORVALE_TEST_DEPS JPEG::JPEG)
