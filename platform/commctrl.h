// Common controls initialisation.
//
// The dialog's standard controls ("BUTTON", "COMBOBOX", "STATIC") are window
// classes the window system registers itself, so initialisation has nothing
// to load; the calls are kept so that programs read as on the platform.
#pragma once

#include "windef.h"
#include "winerror.h"

typedef struct tagINITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

void WINAPI InitCommonControls(void);
// FALSE for a null argument or a wrong dwSize.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
