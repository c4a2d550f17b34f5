# The logger's full 50,000-sample ring takes 326 MB and writes a file as
# large: label "manual", run it with ctest -L manual.
add_test(NAME engine_vehicles_car_logger_full_ring
         COMMAND engine_vehicles_car_tests --gtest_also_run_disabled_tests --gtest_filter=CarLoggerTest.DISABLED_FullRing)
set_tests_properties(engine_vehicles_car_logger_full_ring PROPERTIES LABELS manual ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
