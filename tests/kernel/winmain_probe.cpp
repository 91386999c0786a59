// A program for the platform's process entry: its WinMain checks what main()
// hands it and answers with an exit code the test can see.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  const bool entryIsRight = hInstance != nullptr && hInstance == GetModuleHandleA(nullptr) &&
                            hPrevInstance == nullptr && nCmdShow == SW_SHOWDEFAULT;
  if (!entryIsRight) return 1;
  // The command line without the program name, blanks quoted; "exit N"
  // asks for exit code N.
  if (std::strncmp(lpCmdLine, "exit ", 5) == 0) return lpCmdLine[5] - '0';
  return std::strcmp(lpCmdLine, "alpha \"b c\"") == 0 ? 0 : 2;
}
