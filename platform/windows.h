// The Win32 API subset of this program: one include, as on the platform.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"
#include "wingdi.h"
#include "winuser.h"
#include "mmsystem.h"
