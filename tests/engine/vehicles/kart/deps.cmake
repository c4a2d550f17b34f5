# The slipstream test puts a remote bike ahead of the kart.
set(MORVALE_TEST_DEPS engine_bike)
# The logger's full 50,000-sample ring takes 207 MB: label "manual", run it
# with ctest -L manual.
add_test(NAME engine_vehicles_kart_logger_full_ring
         COMMAND engine_vehicles_kart_tests --gtest_also_run_disabled_tests --gtest_filter=KartLoggerTest.DISABLED_FullRing)
set_tests_properties(engine_vehicles_kart_logger_full_ring PROPERTIES LABELS manual ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
