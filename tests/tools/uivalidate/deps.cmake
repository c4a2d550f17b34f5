# The tests read the kit through the GUI and inflate the PNGs with zlib.
find_package(ZLIB REQUIRED)
set(MORVALE_TEST_DEPS engine_gui ZLIB::ZLIB)
# The seeded faults are made in copies of the kit the build generates, and
# --render draws it.
cmake_language(DEFER CALL add_dependencies tools_uivalidate_tests uigen_content)
cmake_language(DEFER CALL add_dependencies tools_uivalidate_gl_tests uigen_content)
# The kit as built against everything game/ uses of it: fails until each
# dialog, item and message key the code names is in the description.
add_test(NAME ui_kit_valid COMMAND uivalidate ${CMAKE_BINARY_DIR}/generated/ui/ui.ui --scan ${CMAKE_SOURCE_DIR}/game)
set_tests_properties(ui_kit_valid PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
