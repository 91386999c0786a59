// D3DX 9 mesh. (Filled in by the area's own work.)
#pragma once

#include "d3dx9core.h"
