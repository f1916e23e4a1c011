# The verdict lines of the benchmark scripts, as bench/verdict.h prints them for the
# programs (sourced, not run):
#   verdict GOAL FIGURE HOLDS   one line "verdict  holds   GOAL: FIGURE" (HOLDS 1) or
#                               "verdict  missed  GOAL: FIGURE" (HOLDS 0); a miss sets
#                               verdict_status to 1, which the script exits with
#   inform WHAT FIGURE          one line "verdict  info    WHAT: FIGURE", judged by no goal
#   at_most A B                 prints 1 when A <= B, else 0 (decimal numbers)
verdict_status=0
verdict() {
  if [ "$3" = 1 ]; then
    printf 'verdict  holds   %s: %s\n' "$1" "$2"
  else
    printf 'verdict  missed  %s: %s\n' "$1" "$2"
    verdict_status=1
  fi
}
inform() { printf 'verdict  info    %s: %s\n' "$1" "$2"; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
