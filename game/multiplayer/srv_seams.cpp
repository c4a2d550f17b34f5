#include "game/multiplayer/srv_seams.h"

// The race-data stream is written by the running server; nothing to send yet.
void SrvLiveEmitEntry(int) {}
