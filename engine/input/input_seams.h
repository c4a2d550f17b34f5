// Input devices as the engine's start-up, main loop, frame tick and shutdown
// call it, by the names the subsystem gives them. Until the subsystem is
// built these land on the least bodies beside this header, which do just
// enough for the engine to start, run and stop; the subsystem's own sources
// replace both.
#pragma once

struct PlatEvent;

int InpInit(int ffUpdatePeriod, int ledsUpdatePeriod, int ffSpring, const char* joystickFile);
void InpResetProfiles();
void InpUpdate(int elapsedMs);
// 1 when the key (DirectInput key code) went down in this frame.
int InpWasKeyPressed(int code);
void InpShutdown();
void InpAttachWindow(int window);
void InpDetachWindow();
// See every key and mouse event of the main window before the engine does.
void InpOnKeyMessage(const PlatEvent* event);
void InpOnMouseMessage(const PlatEvent* event);
int InpSetMouseRect(float x1, float y1, float x2, float y2);
