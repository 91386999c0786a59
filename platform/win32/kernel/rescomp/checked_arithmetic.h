// The integer arithmetic of script expressions (#if conditions and the
// numbers of statements). Values are 64-bit; a result that does not fit is
// an error of the script, reported at `at`, never undefined behaviour.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "platform/win32/kernel/rescomp/failure.h"

namespace platform::win32::rescomp {

enum class ArithmeticOp { Add, Subtract, Multiply, Divide };

// `context` names the expression in the message ("#if" or "expression").
inline std::int64_t CheckedArithmetic(ArithmeticOp op, std::int64_t a, std::int64_t b, const SourcePosition& at,
                                      const char* context) {
  std::int64_t result = 0;
  bool overflow = false;
  switch (op) {
    case ArithmeticOp::Add: overflow = __builtin_add_overflow(a, b, &result); break;
    case ArithmeticOp::Subtract: overflow = __builtin_sub_overflow(a, b, &result); break;
    case ArithmeticOp::Multiply: overflow = __builtin_mul_overflow(a, b, &result); break;
    case ArithmeticOp::Divide:
      if (b == 0) Fail(at, std::string("division by zero in ") + context);
      overflow = a == std::numeric_limits<std::int64_t>::min() && b == -1;
      if (!overflow) result = a / b;
      break;
  }
  if (overflow) Fail(at, std::string("arithmetic overflow in ") + context);
  return result;
}

inline std::int64_t CheckedNegate(std::int64_t a, const SourcePosition& at, const char* context) {
  return CheckedArithmetic(ArithmeticOp::Subtract, 0, a, at, context);
}

}  // namespace platform::win32::rescomp
