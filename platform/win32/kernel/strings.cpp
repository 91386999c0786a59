// The kernel's string functions and MulDiv. Null pointers give the
// platform's quiet results (length 0, copy refused) instead of a crash.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstring>

int WINAPI lstrlenA(LPCSTR lpString) {
  return lpString == nullptr ? 0 : static_cast<int>(std::strlen(lpString));
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr) return nullptr;
  return std::strcpy(lpString1, lpString2);
}

// Copies at most iMaxLength - 1 characters and always terminates.
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  if (lpString1 == nullptr || lpString2 == nullptr || iMaxLength <= 0) return nullptr;
  int count = 0;
  while (count < iMaxLength - 1 && lpString2[count] != '\0') {
    lpString1[count] = lpString2[count];
    ++count;
  }
  lpString1[count] = '\0';
  return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr) return nullptr;
  return std::strcat(lpString1, lpString2);
}

namespace {

// A null string sorts before every other string, as on the platform.
int CompareNulls(LPCSTR a, LPCSTR b) {
  if (a == nullptr && b == nullptr) return 0;
  return a == nullptr ? -1 : 1;
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr) return CompareNulls(lpString1, lpString2);
  return Sign(std::strcmp(lpString1, lpString2));
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr) return CompareNulls(lpString1, lpString2);
  for (;; ++lpString1, ++lpString2) {
    const int a = std::tolower(static_cast<unsigned char>(*lpString1));
    const int b = std::tolower(static_cast<unsigned char>(*lpString2));
    if (a != b) return Sign(a - b);
    if (a == 0) return 0;
  }
}

// Rounds half away from zero, as the platform does.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(nNumber) * nNumerator;
  std::int64_t divisor = nDenominator;
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  const std::int64_t half = divisor / 2;
  const std::int64_t result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}
