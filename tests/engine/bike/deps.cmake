set(MORVALE_TEST_DEPS engine_bike)
# The logger's full 50,000-sample ring takes 233 MB in memory and on disk:
# scripts/test.sh leaves out the label "manual"; run it with ctest -L manual.
add_test(NAME engine_bike_logger_full_ring
         COMMAND engine_bike_tests --gtest_also_run_disabled_tests --gtest_filter=BikeLoggerTest.DISABLED_FullRing)
set_tests_properties(engine_bike_logger_full_ring PROPERTIES LABELS manual ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
