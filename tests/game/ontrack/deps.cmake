# On-track display tests run against the recording stand-in for the engine,
# which hands files and INI services to the real engine, and the real race
# model's client copy. The wave run hands the sound calls on to the real
# engine on OpenAL Soft's wave backend, which writes what it plays into a
# file the test reads back.
set(MORVALE_TEST_DEPS fake_engine)
set(_ont_dir ${CMAKE_BINARY_DIR}/testdata/ontrack)
file(WRITE ${_ont_dir}/wave.conf
  "[general]\ndrivers = wave\nchannels = stereo\nsample-type = float32\nfrequency = 44100\n"
  "[wave]\nfile = ${_ont_dir}/wave_out.wav\n")
set(MORVALE_TEST_RUNS ont_fake ont_wave)
set(MORVALE_TEST_RUN_ont_fake_FILTER "-ViewWave*")
set(MORVALE_TEST_RUN_ont_fake_ENV "ALSOFT_DRIVERS=null;ALSOFT_CONF=/dev/null")
set(MORVALE_TEST_RUN_ont_wave_FILTER "ViewWave*")
set(MORVALE_TEST_RUN_ont_wave_ENV "ALSOFT_CONF=${_ont_dir}/wave.conf;MORVALE_SND_WAVE_OUT=${_ont_dir}/wave_out.wav")
# The pictures of the HUD and the pitboard open a window as the renderer's
# tests do.
find_package(SDL2 REQUIRED)
list(APPEND MORVALE_TEST_DEPS SDL2::SDL2)
