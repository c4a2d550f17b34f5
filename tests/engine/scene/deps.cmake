# The demo camera tests lay Morvale Park's centre line as the physics and
# the track generator do.
set(MORVALE_TEST_DEPS tools_trackgen tools_modelgen)
