#!/usr/bin/env bash
# The man page renders without a warning and describes what the program offers: every command,
# every option and every environment variable that `vantor --help` and `vantor COMMAND --help`
# name. A command or option added to the program without its paragraph here fails this test.
set -euo pipefail
program=$1
page=$2

if ! command -v groff > /dev/null; then
    echo "groff is not installed (Debian package groff-base): cannot render the man page"
    exit 77
fi

warnings=$(groff -t -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
    echo "FAIL: $page renders with warnings:" >&2
    echo "$warnings" >&2
    exit 1
fi

# The page as written, with roff's minus signs (\-) as the program prints them.
text=$(sed 's/\\-/-/g' "$page")

help=$("$program" --help)
commands=$(sed -n '/^Subcommands:/,$p' <<< "$help" | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || { echo "FAIL: no commands found in vantor --help" >&2; exit 1; }

missing=()
all_help=$help
for command in $commands; do
    # Each command has its own paragraph: .TP, then its name in bold (.B, .BI or .BR).
    grep -qE "^\.B[IR]? \"?$command( |\"|$)" <<< "$text" || missing+=("command $command")
    all_help+=$'\n'$("$program" "$command" --help)
done
while read -r option; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<< "$text" || missing+=("option $option")
done < <(grep -oE -- '--[a-z][a-z-]*' <<< "$all_help" | sort -u)
while read -r variable; do
    grep -qF "$variable" <<< "$text" || missing+=("environment variable $variable")
done < <(grep -oE 'VANTOR_[A-Z]+' <<< "$all_help" | sort -u)

if ((${#missing[@]})); then
    echo "FAIL: $page does not describe:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi
echo "$page renders cleanly and describes $(wc -w <<< "$commands") commands"
