#!/usr/bin/env bash
# A program's manual page against its usage text: every option of --help appears in
# the page; for a program with commands (kriotrakr-cli), the commands the page
# describes (the tags of its COMMANDS section) are those --help lists; groff formats
# the page without a warning.
#   man_page_test.sh PROGRAM MAN_PAGE
set -uo pipefail
program=${1:?usage: man_page_test.sh PROGRAM MAN_PAGE}
page=${2:?usage: man_page_test.sh PROGRAM MAN_PAGE}

failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

# The desktop program parses its options as a windowed application.
help=$(QT_QPA_PLATFORM=offscreen "$program" --help 2>/dev/null) ||
  { echo "FAIL  $program --help ended with an error"; exit 1; }
# Commands: the lines of the usage indented by two spaces, their first word.
help_commands=$(sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' <<<"$help" | sort -u)
help_options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)

# The page without its font changes and with plain hyphens.
plain=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$page")
# The tags of the COMMANDS section: the line after each .TP, its first word.
page_commands=$(awk '
  /^\.SH / { inside = ($2 == "COMMANDS") }
  inside && tag { sub(/^\.[A-Z]+ /, ""); gsub(/"/, ""); split($0, w, " "); print w[1]; tag = 0; next }
  inside && /^\.TP/ { tag = 1 }' <<<"$plain" | sort -u)

sections=(NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT)
[ -n "$help_options" ] || fail "no option found in the usage text"
while read -r o; do
  grep -qF -- "$o" <<<"$plain" || fail "option $o of --help is not in the manual page"
done <<<"$help_options"
if grep -q '^commands:' <<<"$help"; then
  sections+=(COMMANDS "EXIT STATUS")
  [ -n "$help_commands" ] || fail "no command found in the usage text"
  while read -r c; do
    grep -qx -- "$c" <<<"$page_commands" || fail "command \"$c\" of --help is not in the manual page"
  done <<<"$help_commands"
  while read -r c; do
    grep -qx -- "$c" <<<"$help_commands" || fail "command \"$c\" of the manual page is not in --help"
  done <<<"$page_commands"
else
  help_commands=
fi
for section in "${sections[@]}"; do
  grep -qx "\.SH \"\{0,1\}$section\"\{0,1\}" "$page" || fail "section $section missing"
done

if command -v groff >/dev/null; then
  warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns: $warnings"
fi

echo "$(grep -c . <<<"$help_commands") commands, $(grep -c . <<<"$help_options") options checked"
[ "$failures" -eq 0 ]
