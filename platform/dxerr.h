// The DirectX error library: the error-trace routine.
//
// DXTraceA writes one line naming the source position, the message and the
// result code to the debugger output and returns the code unchanged, so a
// caller can write `return DXTRACE_ERR("CreateEffectFromFile", hr);`.
// The message box of the fifth argument is not offered: a trace shows the
// user nothing.
#pragma once

#include "windows.h"

HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox);
#define DXTrace DXTraceA

// Traced in every build (the platform's own macro traces only in debug builds).
#define DXTRACE_ERR(str, hr) DXTraceA(__FILE__, (DWORD)__LINE__, hr, str, FALSE)
