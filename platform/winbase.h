// Kernel services: the process entry, time, files and paths, strings, debug
// output, last-error and module handles.
//
// Paths follow the platform's rules on any host: `\` and `/` both separate
// components, and a drive letter "X:" is mapped to a host folder by the
// environment variable PLATFORM_DRIVE_X (C: defaults to "/").
#pragma once

#include "windef.h"
#include "winerror.h"

// --- Process entry -----------------------------------------------------------
// The program provides WinMain; the platform's main() calls it once with the
// program's module, no previous instance, the command line without the
// program name and SW_SHOWDEFAULT, and exits with its result.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// --- Files --------------------------------------------------------------------
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;  // never used: files are synchronous

// Opens an existing file for reading (the one disposition this platform
// offers). Directories and missing files give INVALID_HANDLE_VALUE.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped);
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL WINAPI CloseHandle(HANDLE hObject);

// Returns the length written (without the terminator), or, when the buffer is
// too small, the length needed including the terminator; 0 on failure.
DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);

// --- Time ---------------------------------------------------------------------
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
DWORD WINAPI GetTickCount(void);
// Really blocks the thread, on every host: a test host's manual clock does
// not move while it sleeps.
void WINAPI Sleep(DWORD dwMilliseconds);

#define INFINITE 0xFFFFFFFFu

// --- Strings ------------------------------------------------------------------
int WINAPI lstrlenA(LPCSTR lpString);
LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA

// (nNumber * nNumerator) / nDenominator with a 64-bit intermediate, rounded
// to nearest; -1 when the denominator is 0 or the result overflows.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// --- Debug output, errors, modules --------------------------------------------
void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
#define OutputDebugString OutputDebugStringA

DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);

// NULL gives the program's own module, which holds its compiled resources.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
#define GetModuleHandle GetModuleHandleA
#define CreateFile CreateFileA
#define GetFullPathName GetFullPathNameA
