// The rider of a bike: his mass and body box by rider kind, the rider file
// (mass, where the body lies after a fall, the parameter file) and the rider
// model's parameters with their defaults by kind.
#pragma once

struct LocalBike;

enum BikeRiderDefaultsPart {
    BIKE_RIDER_MASS = 0, // body mass
    BIKE_RIDER_BOX = 1,  // body box
};

// Writes the default of one part for the bike's rider kind: kind 0 (and any
// kind other than 1 and 2) a 75 kg rider in a 0.5 x 1.0 x 0.7 m box, kinds 1
// and 2 an 80 kg rider in a 0.5 x 1.4 x 0.4 m box. 0.
int BikeSetRiderDefaults(LocalBike* bike, int part);

// Writes every rider-model parameter default of the bike's rider kind (a kind
// outside 0..2 takes the seated rider's). 0.
int BikeSetRiderLimits(LocalBike* bike);

// Reads the rider file: mass (the kind's default when missing), fall
// reference and detach blend; unless massOnly, the parameter file it names
// over the kind's defaults. Then scales the body box to the mass. 0; 1,
// nothing changed, for a null path, a file that cannot be opened or files
// that give a number beyond VEH_FILE_NUMBER_MAX (the file is set aside,
// named once a run unless it changes); 2, nothing changed and named, for a
// mass not above 0: no body has it, and the bike is refused.
int BikeLoadRider(LocalBike* bike, const char* path, int massOnly);
