// The riders of the event in the race scene, once a frame: a rider whose
// state has arrived and whose bike is free rides (visual updated, sounds
// on, stands hidden); the others are parked on their stands in their pit
// stall, or hidden. Every other riding bike carries a name tag with its
// class position, first name and ping colour. The slots belong to the
// client, which hands them over through RdrSceneSlots.
#pragma once

#include <cstdint>

#include "game/presentation/bike_models.h"
#include "game/presentation/dashboard_data.h"
#include "interface/bike_records.h"

// The pieces of one rider slot the scene works on.
struct RdrSceneRider {
    BikeGfx* visual;
    StandModel* stand;
    BikeTelemetry* telemetry;
    int raceNumber;
    int nameTag;
    int received;      // the rider's state has arrived
    int entityPresent; // in the world as an entity: never parked
};

// The client's rider slots as the scene asks for them.
struct RdrSceneSlots {
    int count;
    int local; // 0-based index of the local rider, -1 none
    // Slot index's pieces: 0, or 1 when the slot is not in use.
    int (*rider)(int index, RdrSceneRider* out);
    // The ping in ms of the rider in slot index; 0 when no client rides it.
    int (*ping)(int index);
    // Slot index's bike parked at stall (along, lateral, angle): its
    // telemetry posed, its stand pair placed when it has one.
    int (*park)(int index, const float* stall);
};

// What the frame gives every rider: the local one is drawn for the camera
// (kind, dashboard, 1-based view id), the tags are in tagSet and show the
// class position of session.
struct RdrSceneView {
    int cameraKind;
    const DashboardData* dash;
    int weather;
    int session;
    int viewId;
    int tagSet;
};

// Every slot in use, in slot order.
void RdrSceneDrawRiders(const RdrSceneSlots& slots, const RdrSceneView& view);

// A ping in ms as a name tag's colour: light grey up to 30 ms, yellow at
// 180, red from 330 on, alpha 0xcc.
uint32_t OscPingColour(int ping);
