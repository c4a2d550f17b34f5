# Game code is tested against the recording stand-in for the engine; the
# wave run hands the sound calls on to the real engine on OpenAL Soft's wave
# backend, which writes what it plays into a file the test reads back.
set(MORVALE_TEST_DEPS fake_engine)
set(_pres_dir ${CMAKE_BINARY_DIR}/testdata/presentation)
file(WRITE ${_pres_dir}/wave.conf
  "[general]\ndrivers = wave\nchannels = stereo\nsample-type = float32\nfrequency = 44100\n"
  "[wave]\nfile = ${_pres_dir}/wave_out.wav\n")
set(MORVALE_TEST_RUNS pres_fake pres_wave)
set(MORVALE_TEST_RUN_pres_fake_FILTER "-BsndWave*")
set(MORVALE_TEST_RUN_pres_fake_ENV "ALSOFT_DRIVERS=null;ALSOFT_CONF=/dev/null")
set(MORVALE_TEST_RUN_pres_wave_FILTER "BsndWave*")
set(MORVALE_TEST_RUN_pres_wave_ENV "ALSOFT_CONF=${_pres_dir}/wave.conf;MORVALE_SND_WAVE_OUT=${_pres_dir}/wave_out.wav")
# The picture of the bike on its stand opens a window as the renderer's tests
# do.
find_package(SDL2 REQUIRED)
list(APPEND MORVALE_TEST_DEPS SDL2::SDL2)
