// Common2: the player's few globals shared between its units.
//
//   DataFolder = ReadDataFolder();   // at start-up; ends with "/" when non-empty
#pragma once

#include <string>

// The data folder, holding the picture pack; ends with "/" when non-empty.
extern std::string DataFolder;
