// The "-set" overrides of the command line: up to five name/value pairs that
// start-up stores and any layer of the engine reads (the network key, the
// profile, the testing parameters), kept here so that reading one needs no
// more than the core.
#pragma once

constexpr int SYS_MAX_SETS = 5;
constexpr int SYS_SET_TEXT_SIZE = 100;

// Forgets every pair.
void SysClearSetValues();

// Stores a pair; a name already stored (ignoring case) takes the new value.
// A name or value of SYS_SET_TEXT_SIZE characters or more is left out with a
// message, as is a sixth distinct name.
void SysAddSetValue(const char* name, const char* value);

// Copies into value (100 bytes) the value of the first "-set" pair whose name
// equals name ignoring case; 0, or 1 with value untouched when there is none.
int SysGetSetValue(const char* name, char* value);
