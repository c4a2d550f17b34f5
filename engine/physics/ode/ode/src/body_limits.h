// Limits of the world step's guard (phys_guard.h) as the body walk inside the
// dynamics library reads them: a box for positions, the squares of the
// largest speed and spin. Our code and the library's copy include this one
// record.
#pragma once

struct OdeBodyLimits {
    float lo[3];
    float hi[3];
    float speed2;
    float spin2;
};
