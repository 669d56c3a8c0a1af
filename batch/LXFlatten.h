#pragma once
// Flattening of a captured frame lives with the file services.
#include "files/LXFlatten.h"
