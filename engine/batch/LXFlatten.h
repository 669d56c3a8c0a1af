#pragma once
// Flattening of a captured frame lives with the file services.
#include "formats/files/LXFlatten.h"
