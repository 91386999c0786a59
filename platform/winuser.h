// Placeholder: filled in by the area that owns it.
#pragma once

#include "windef.h"
#include "winerror.h"
