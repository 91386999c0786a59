// The platform's process entry: main() hands over to the program's WinMain,
// as the platform's start-up code does.
#include <windows.h>

#include <string>


namespace {

// The command line as the platform hands it over: the arguments after the
// program name, separated by spaces, quoted where they hold blanks.
std::string CommandLineFrom(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    const std::string argument = argv[i];
    const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    if (quote) line += '"';
    line += argument;
    if (quote) line += '"';
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  static std::string commandLine = CommandLineFrom(argc, argv);
  return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
