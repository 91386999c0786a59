#!/usr/bin/env bash
# scripts/install-deps against a fake apt (fake_bin/): the locks of another
# apt are waited for, and two installations started at once (./run beside
# ./test) do not collide.
#   install_deps_test.sh INSTALL_DEPS
set -uo pipefail
install_deps="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case]: $*" >&2; failures=$((failures + 1)); }

export PATH="$here/fake_bin:$PATH" TMPDIR="$work" APT_LOCK_WAIT_SECONDS=30
export FAKE_APT_STATE
fresh_state() {  # a machine where only libstb-dev is missing
  FAKE_APT_STATE="$work/$case"
  mkdir -p "$FAKE_APT_STATE/installed"
  sed -n '/^PACKAGES=(/,/^)/p' "$install_deps" | sed '1d;$d' | tr -s ' ' '\n' | grep -v '^$' |
    while read -r package; do touch "$FAKE_APT_STATE/installed/$package"; done
  rm "$FAKE_APT_STATE/installed/libstb-dev"
}
calls() { grep -cE -- "$1" "$FAKE_APT_STATE/calls" 2>/dev/null || true; }

case="lists lock held"
fresh_state
touch "$FAKE_APT_STATE/lists-busy"
"$install_deps" 2>"$work/log" || fail "stopped on the lock: $(cat "$work/log")"
[ "$(calls '(^| )update( |$)')" = 2 ] || fail "update ran $(calls '(^| )update( |$)') times, expected 2 (once locked)"
[ -e "$FAKE_APT_STATE/installed/libstb-dev" ] || fail "the missing package was not installed"
[ "$(calls 'DPkg::Lock::Timeout=30')" = "$(wc -l <"$FAKE_APT_STATE/calls")" ] ||
  fail "an apt-get call does not wait for the dpkg lock: $(cat "$FAKE_APT_STATE/calls")"

case="two at once"
fresh_state
touch "$FAKE_APT_STATE/gate"
"$install_deps" 2>"$work/first.log" &
first=$!
pids+=("$first")
until [ -e "$FAKE_APT_STATE/dpkg-busy" ]; do  # the first one installs...
  kill -0 "$first" 2>/dev/null || break
  sleep 0.05
done
: >"$FAKE_APT_STATE/calls"
"$install_deps" 2>"$work/second.log" &
second=$!
pids+=("$second")
# ...while the second waits for it (or has already failed, or asked apt).
until [ -s "$FAKE_APT_STATE/calls" ] || ! kill -0 "$second" 2>/dev/null ||
      ps -o comm= --ppid "$second" | grep -qx flock; do
  sleep 0.05
done
rm "$FAKE_APT_STATE/gate"
wait "$first" || fail "the first installation failed: $(cat "$work/first.log")"
wait "$second" || fail "the second installation failed: $(cat "$work/second.log")"
[ -s "$FAKE_APT_STATE/calls" ] && fail "the second one ran apt-get too: $(cat "$FAKE_APT_STATE/calls")"

# The lock lives in a shared folder under a name anyone can plant a link
# at: it is opened without writing or changing what the name leads to.
case="a link under the lock's name"
fresh_state
lock_name="$TMPDIR/shading-demo-install-deps.lock"
echo "private" >"$work/victim"
chmod 600 "$work/victim"
rm -f "$lock_name"  # left by the cases above
ln -s "$work/victim" "$lock_name"
"$install_deps" 2>"$work/log" || fail "stopped on the link: $(cat "$work/log")"
[ "$(stat -c %a "$work/victim")" = 600 ] || fail "the linked file's mode became $(stat -c %a "$work/victim")"
[ "$(cat "$work/victim")" = private ] || fail "the linked file was written"
[ -e "$FAKE_APT_STATE/installed/libstb-dev" ] || fail "the missing package was not installed"
rm "$lock_name"

case="a dangling link under the lock's name"
fresh_state
ln -s "$work/made-through-the-link" "$lock_name"
"$install_deps" 2>"$work/log" || fail "stopped on the link: $(cat "$work/log")"
[ -e "$work/made-through-the-link" ] && fail "a file was created through the link"
rm "$lock_name"

exit $((failures > 0))
