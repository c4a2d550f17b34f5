# The demo camera tests lay Morvale Park's centre line as the physics and
# the track generator do.
set(MORVALE_TEST_DEPS tools_trackgen tools_modelgen)
# The texture upload tests open a window as the renderer's tests do.
find_package(SDL2 REQUIRED)
list(APPEND MORVALE_TEST_DEPS SDL2::SDL2)
