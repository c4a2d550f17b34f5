// The plug-in host as the engine's shutdown calls it, by the name the
// subsystem gives it. Until the subsystem is built this lands on the least
// body beside this header; the subsystem's own sources replace both.
#pragma once

void PlgUnloadAll();
