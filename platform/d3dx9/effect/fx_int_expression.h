// Integer constant expressions of effect text, as array sizes take them:
// + - * / % << >> & | ^ ~ !, comparisons, && ||, ?:, parentheses, casts to
// int or uint, and names of constants the caller knows (static const int
// and uint scalars defined earlier).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx9/effect/fx_lexer.h"

namespace platform::d3dx9::fx {

using ConstantLookup = std::function<std::optional<std::int64_t>(std::string_view)>;

struct IntExpressionError {
  size_t token = 0;  // where it went wrong
  std::string text;
};

// Evaluates the expression that starts at tokens[pos] and leaves `pos` at
// the first token after it. Values are held to the 32-bit range: one that
// leaves it, a division by zero or a name that is not a constant is an
// error, at the token that caused it.
bool EvaluateIntExpression(const std::vector<Token>& tokens, size_t& pos, const ConstantLookup& constant,
                           std::int64_t& value, IntExpressionError& error);

}  // namespace platform::d3dx9::fx
