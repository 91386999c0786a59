#!/usr/bin/env bash
# stb_copy_test.sh CMAKE MODULE HEADER BUILD_DIR
set -uo pipefail
cmake="$1"; module="$2"; header="$3"; build="$4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

copy() {  # header: runs the module on it into $work/copy.h, its messages in $work/log
  rm -f "$work/copy.h"
  "$cmake" -DSTB_IMAGE_HEADER="$1" -DSTB_IMAGE_COPY="$work/copy.h" -P "$module" >"$work/log" 2>&1
}

# The distribution's header takes all three fixes.
if copy "$header"; then
  for check in 'if (k >= 256) return stbi__err("bad size list"' 'if (j->code_bits < 0) j->code_bits = 0;' \
               'for (k=FAST_BITS+1 ; k < 17; ++k)'; do
    grep -qF "$check" "$work/copy.h" || fail "the copy lacks: $check"
  done
else
  fail "the distribution's header was refused: $(cat "$work/log")"
fi

# A header where one line to fix is missing or twice (another release)
# fails, naming the fix, and writes no copy.
while IFS='#' read -r name line edit; do
  case "$edit" in
    drop) grep -vF "$line" "$header" >"$work/other.h" ;;
    twice) { cat "$header"; echo "$line"; } >"$work/other.h" ;;
  esac
  if copy "$work/other.h"; then
    fail "a header $edit-ing \"$line\" was taken"
  else
    # CMake wraps its messages: compare with the lines joined.
    tr -s ' \n' '  ' <"$work/log" | grep -qF "the fix \"$name\"" || fail "the error does not name \"$name\": $(cat "$work/log")"
  fi
  [ -e "$work/copy.h" ] && fail "a copy was written for the header $edit-ing \"$line\""
done <<'CASES'
Huffman size list#h->size[k++] = (stbi_uc) (i+1);#drop
bit reader count#j->code_buffer |= b << (24 - j->code_bits);#drop
Huffman code search#for (k=FAST_BITS+1 ; ; ++k)#drop
bit reader count#j->code_buffer |= b << (24 - j->code_bits);#twice
CASES

# The build reruns the configure when the header changes.
grep -qsF "$header" "$build/CMakeFiles/Makefile.cmake" "$build/build.ninja" ||
  fail "$header is not a configure dependency of $build"

exit $((failures > 0))
