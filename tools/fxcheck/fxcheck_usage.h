// fxcheck's usage text: --help prints it, bad arguments print it on error.
#pragma once

namespace fxcheck {

// One string literal built from adjacent pieces, so each line needs its own \n, and fputs writes
// it as it stands, with no format handling. Nothing ties it to the argument loop in main.cpp: a
// changed option or exit status must be edited in both places. The loop also takes forms not
// spelled out here: -DNAME and -IDIR may be joined to their value, and -D FOO without a value
// defines FOO as 1.
inline constexpr char kUsage[] =
    "usage: fxcheck [options] file.fx\n"
    "Compiles an effect file as D3DXCreateEffectFromFile does and prints its parameters,\n"
    "techniques and passes, or the compiler's messages (file(line,col): error X####: ...).\n"
    "\n"
    "  -D NAME[=VALUE]     define a macro (repeatable)\n"
    "  -I DIR              look for #include files in DIR too, after the file's own folder (repeatable)\n"
    "  --technique NAME    the effect must have a technique NAME (repeatable)\n"
    "  --parameter NAME    the effect must have a top-level parameter NAME (repeatable)\n"
    "  --run               create the effect on the GL driver (no screen needed) and draw one quad\n"
    "                      per pass, with the initial parameter values and a checker texture in\n"
    "                      each unbound texture; print each pass's result\n"
    "  --image DIR         with --run (implied), write each pass's picture as DIR/<technique>_<pass>.png\n"
    "  --spirv             also print each shader's SPIR-V\n"
    "  --no-cache          do not use the shader cache (PLATFORM_SHADER_CACHE=none)\n"
    "  --help              print this text\n"
    "\n"
    "Exit status: 0 compiled (and every name found, every pass drawn); 1 compile errors,\n"
    "a missing technique or parameter, or a pass that did not draw (or no GL device);\n"
    "2 bad arguments, an unreadable file or an --image folder that cannot be made.\n";

}  // namespace fxcheck
