// The plug-in host until it is built: nothing loaded, nothing to unload.
#include "engine/record/record_seams.h"

void PlgUnloadAll() {}
