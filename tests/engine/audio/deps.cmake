# The sound tests drive the real OpenAL Soft, which reads its configuration
# once per process: one run on the null backend, one with a low source limit
# and one on the wave backend, whose output file the test reads back.
set(_snd_dir ${CMAKE_BINARY_DIR}/testdata/audio)
file(WRITE ${_snd_dir}/few_sources.conf "[general]\nsources = 8\n")
file(WRITE ${_snd_dir}/wave.conf
  "[general]\ndrivers = wave\nchannels = stereo\nsample-type = float32\nfrequency = 44100\n"
  "[wave]\nfile = ${_snd_dir}/wave_out.wav\n")
set(MORVALE_TEST_RUNS null few_sources wave)
set(MORVALE_TEST_RUN_null_FILTER "-SndFewSources*:SndWave*")
set(MORVALE_TEST_RUN_null_ENV "ALSOFT_DRIVERS=null;ALSOFT_CONF=/dev/null")
set(MORVALE_TEST_RUN_few_sources_FILTER "SndFewSources*")
set(MORVALE_TEST_RUN_few_sources_ENV "ALSOFT_DRIVERS=null;ALSOFT_CONF=${_snd_dir}/few_sources.conf")
set(MORVALE_TEST_RUN_wave_FILTER "SndWave*")
set(MORVALE_TEST_RUN_wave_ENV "ALSOFT_CONF=${_snd_dir}/wave.conf;MORVALE_SND_WAVE_OUT=${_snd_dir}/wave_out.wav")
# Ogg fixtures are encoded in the tests.
find_library(VORBISENC_LIBRARY vorbisenc REQUIRED)
find_library(THEORAENC_LIBRARY theoraenc REQUIRED)
set(MORVALE_TEST_DEPS ${VORBISENC_LIBRARY} ${VORBIS_LIBRARY} ${THEORAENC_LIBRARY} ${OGG_LIBRARY})
