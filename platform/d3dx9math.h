// D3DX 9 math. (Filled in by the area's own work.)
#pragma once

#include "d3dx9core.h"
