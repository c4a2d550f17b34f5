# The follower's tests ride the remote bike, kart and car alike.
set(MORVALE_TEST_DEPS engine_bike engine_vehicles_kart engine_vehicles_car)
