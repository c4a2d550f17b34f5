// The on-track display's entry into the client: the calls the client makes
// up into this library are bound into its display table here.
#pragma once

// Binds the on-track display's calls into the client's display table and its
// screens into the shell; called at start-up after the client binds its own
// entries.
void OntBindEntries();
