// Small model files for the fuzz harnesses of the model readers to start
// from: one of each kind, made by the same writers as the demo content.
#pragma once

#include <string>

// Writes <folder>/edf/, anm/, paint/, map/ and wss/ seeds; 0, or 1 with a message.
int MdgWriteSeeds(const std::string& folder, std::string* error);
