# Waiting for what a step needs, never for a fixed time: the condition (a
# command) is tried every 0.1 s until it holds, at most `seconds`; the
# status is the condition's last answer. Sourced by the end-to-end scripts
# (e2e_driving.sh and the scenarios that drive the X server themselves).
wait_until() {  # seconds command args...
  local seconds="$1"
  shift
  for _ in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
