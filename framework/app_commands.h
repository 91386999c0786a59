// Resource ids and menu / accelerator commands of the framework's window.
#pragma once

#include <windows.h>

constexpr WORD IconResourceId = 101;
constexpr WORD AcceleratorResourceId = 113;
constexpr WORD MenuResourceId = 141;

constexpr WORD CmdDisplaySettings = 40002;    // "Config &display...\tF2", F2
constexpr WORD CmdSwitchDisplayKind = 40003;  // Alt+Enter
constexpr WORD CmdExit = 40006;               // "E&xit\tESC", Esc, Alt+X
