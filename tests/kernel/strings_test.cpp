// Kernel string functions and MulDiv.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>

namespace {

// The product is formed in more than 32 bits before dividing: 0x40000000 * 4 is 2^32, and divided
// by 8 it gives 0x20000000. 10 * 3 / -4 is -7.5 and rounds away from zero to -8. Both failures
// return -1, which is also a possible quotient, so the result alone does not tell them apart.
TEST(MulDiv, RoundsToNearestWithAWideIntermediate) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  const Case cases[] = {
      {12, 96, 72, 16},           // 12 pt at 96 dpi
      {-12, 96, 72, -16},
      {5, 1, 2, 3},               // halves round away from zero
      {-5, 1, 2, -3},
      {10, 3, -4, -8},
      {7, 1, 3, 2},
      {0x40000000, 4, 8, 0x20000000},  // product beyond 32 bits
      {INT_MAX, 2, 1, -1},        // result overflows
      {7, 1, 0, -1},              // division by zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(Strings, BoundedCopyTerminatesAndNullsAreRefused) {
  char buffer[8] = "zzzzzzz";
  // The count includes the terminator, so 4 copies three characters.
  EXPECT_EQ(lstrcpynA(buffer, "abcdef", 4), buffer);
  EXPECT_STREQ(buffer, "abc");
  // A count of 1 has room for the terminator only.
  lstrcpynA(buffer, "abc", 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(lstrcpynA(buffer, nullptr, 4), nullptr);
  EXPECT_EQ(lstrcpynA(buffer, "abc", 0), nullptr);

  lstrcpyA(buffer, "ab");
  lstrcatA(buffer, "cd");
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(lstrlenA(buffer), 4);
  EXPECT_EQ(lstrlenA(nullptr), 0);
}

TEST(Strings, Comparisons) {
  EXPECT_EQ(lstrcmpA("X8R8G8B8", "X8R8G8B8"), 0);
  EXPECT_LT(lstrcmpA("A", "B"), 0);
  // Case matters here, and lower case sorts after upper case.
  EXPECT_GT(lstrcmpA("a", "A"), 0);
  EXPECT_EQ(lstrcmpiA("Hello", "hELLO"), 0);
  EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
  EXPECT_GT(lstrcmpiA("abcd", "ABC"), 0);
  // Null sorts before text, and two nulls compare equal.
  EXPECT_LT(lstrcmpA(nullptr, "a"), 0);
  EXPECT_EQ(lstrcmpiA(nullptr, nullptr), 0);
}

}  // namespace
