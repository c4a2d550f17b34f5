set(MORVALE_TEST_DEPS engine_audio)
# The tune's Ogg file is decoded back with libvorbisfile.
find_library(VORBISFILE_LIBRARY vorbisfile REQUIRED)
list(APPEND MORVALE_TEST_DEPS ${VORBISFILE_LIBRARY} ${VORBIS_LIBRARY} ${OGG_LIBRARY})
