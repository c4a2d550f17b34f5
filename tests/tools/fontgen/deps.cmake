# The tests ask FreeType for the advances fontgen must keep.
find_package(Freetype REQUIRED)
set(MORVALE_TEST_DEPS Freetype::Freetype)
