// The compiler's table of predefined names must give the values the
// platform's headers give, or scripts and code would disagree.
#include <windows.h>

#include "platform/win32/kernel/rescomp/symbols.h"

#include <gtest/gtest.h>

namespace {

using platform::win32::rescomp::BuiltinSymbol;

#define SYMBOL(name) {#name, static_cast<std::int64_t>(name)}

TEST(SymbolTable, AgreesWithTheWindowSystemHeader) {
  const struct {
    const char* name;
    std::int64_t value;
  } symbols[] = {
      SYMBOL(WS_POPUP),         SYMBOL(WS_CHILD),         SYMBOL(WS_VISIBLE),      SYMBOL(WS_CAPTION),
      SYMBOL(WS_SYSMENU),       SYMBOL(WS_GROUP),         SYMBOL(WS_TABSTOP),      SYMBOL(WS_VSCROLL),
      SYMBOL(WS_BORDER),        SYMBOL(DS_SETFONT),       SYMBOL(DS_MODALFRAME),   SYMBOL(DS_CENTER),
      SYMBOL(BS_PUSHBUTTON),    SYMBOL(BS_DEFPUSHBUTTON), SYMBOL(BS_GROUPBOX),     SYMBOL(BS_AUTORADIOBUTTON),
      SYMBOL(CBS_DROPDOWNLIST), SYMBOL(SS_LEFT),          SYMBOL(IDOK),            SYMBOL(IDCANCEL),
      SYMBOL(IDC_STATIC),       SYMBOL(VK_ESCAPE),        SYMBOL(VK_F2),           SYMBOL(VK_RETURN),
      SYMBOL(FVIRTKEY),         SYMBOL(FNOINVERT),        SYMBOL(FALT),            SYMBOL(MF_POPUP),
      SYMBOL(MF_SEPARATOR),
  };
  for (const auto& symbol : symbols) {
    SCOPED_TRACE(symbol.name);
    const std::optional<std::int64_t> value = BuiltinSymbol(symbol.name);
    ASSERT_TRUE(value.has_value());
    // Compare as the 32-bit words both end up in.
    EXPECT_EQ(static_cast<std::uint32_t>(*value), static_cast<std::uint32_t>(symbol.value));
  }
  EXPECT_FALSE(BuiltinSymbol("WS_NOT_A_STYLE").has_value());
}

}  // namespace
