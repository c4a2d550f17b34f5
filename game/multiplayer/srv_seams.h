// Calls of the race server's later parts that admission makes, by the names
// their owners give them. The bodies in srv_seams.cpp are the least that lets
// admission run; the owning modules replace them.
#pragma once

// The race-data stream's ENTRY record for the rider of client row `row`.
void SrvLiveEmitEntry(int row);
