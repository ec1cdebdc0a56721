#include "player/Common2.h"

std::string DataFolder;
