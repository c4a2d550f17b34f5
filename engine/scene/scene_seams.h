// 3D scene as the engine's start-up, main loop, frame tick and shutdown
// call it, by the names the subsystem gives them. Until the subsystem is
// built these land on the least bodies beside this header, which do just
// enough for the engine to start, run and stop; the subsystem's own sources
// replace both.
#pragma once

void CamInit();
void CamShutdown();
int ScnGetMainView(int* timeMs);
void ScnRenderFrame(int timeMs);
int ScnEnableStats(int flag);
int ScnQueryStats(int* triangles, int batches[3], int* heightmapBatches, int* textureSwitches, int textures[3]);
// The network adapters advance every particle system and rain surface by ms
// with each network tick.
void FxPartUpdateAll(int ms);
void RainUpdateAll(int ms);
