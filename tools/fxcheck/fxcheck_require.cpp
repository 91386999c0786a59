/*
 * Looks up each required technique and parameter name in the effect's parsed syntax and collects
 * one error line per name not found. Techniques are reported before parameters, each group in the
 * order requested.
 */
#include "fxcheck_require.h"

#include <algorithm>

namespace fxcheck {

namespace fx = platform::d3dx9::fx;

std::string MissingNames(const fx::CompiledEffect& effect, const RequiredNames& required, const std::string& file) {
  const fx::Syntax& syntax = effect.syntax;
  std::string lines;
  for (const std::string& name : required.techniques) {
    const bool found = std::any_of(syntax.techniques.begin(), syntax.techniques.end(),
                                   [&](const fx::Technique& t) { return t.name == name; });
    // Lines accumulate instead of returning at the first miss, so one run reports every absent
    // name.
    if (!found) lines += file + ": error: no technique '" + name + "'\n";
  }
  for (const std::string& name : required.parameters) {
    const bool found = std::any_of(syntax.parameters.begin(), syntax.parameters.end(),
                                   [&](const fx::Parameter& p) { return p.name == name; });
    if (!found) lines += file + ": error: no parameter '" + name + "'\n";
  }
  return lines;
}

}  // namespace fxcheck
