#!/usr/bin/env bash
# The manual page of kriotrakr-cli against its usage text: the commands the page
# describes (the tags of its COMMANDS section) are those --help lists, every option
# of --help appears in the page, and groff formats the page without a warning.
#   man_page_test.sh KRIOTRAKR_CLI MAN_PAGE
set -uo pipefail
cli=${1:?usage: man_page_test.sh KRIOTRAKR_CLI MAN_PAGE}
page=${2:?usage: man_page_test.sh KRIOTRAKR_CLI MAN_PAGE}

failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

help=$("$cli" --help) || { echo "FAIL  $cli --help ended with an error"; exit 1; }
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

[ -n "$help_commands" ] || fail "no command found in the usage text"
while read -r c; do
  grep -qx -- "$c" <<<"$page_commands" || fail "command \"$c\" of --help is not in the manual page"
done <<<"$help_commands"
while read -r c; do
  grep -qx -- "$c" <<<"$help_commands" || fail "command \"$c\" of the manual page is not in --help"
done <<<"$page_commands"
while read -r o; do
  grep -qF -- "$o" <<<"$plain" || fail "option $o of --help is not in the manual page"
done <<<"$help_options"
for section in SYNOPSIS OPTIONS COMMANDS "EXIT STATUS" ENVIRONMENT; do
  grep -qx "\.SH \"\{0,1\}$section\"\{0,1\}" "$page" || fail "section $section missing"
done

if command -v groff >/dev/null; then
  warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns: $warnings"
fi

echo "$(wc -l <<<"$help_commands") commands, $(wc -l <<<"$help_options") options checked"
[ "$failures" -eq 0 ]
