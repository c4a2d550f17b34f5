# Multiplayer tests run against the recording stand-in for the engine and the
# real race model on the demo circuit.
include(${CMAKE_CURRENT_LIST_DIR}/../race/deps.cmake)
