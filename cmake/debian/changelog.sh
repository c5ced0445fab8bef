#!/bin/sh
# Writes NEWS.md as a Debian changelog on standard output: one entry for the current version, each
# section of NEWS.md a "*" item and each of its points a "-" item, wrapped to 80 columns. The date
# is SOURCE_DATE_EPOCH, else the last commit of NEWS.md, else now, so that the same NEWS.md gives
# the same changelog.
#   changelog.sh NEWS.md PACKAGE VERSION "NAME <ADDRESS>"
set -eu
news=$1 package=$2 version=$3 maintainer=$4

epoch=${SOURCE_DATE_EPOCH:-}
if [ -z "$epoch" ]; then
  epoch=$(git -C "$(dirname "$news")" log -1 --format=%ct -- "$(basename "$news")" 2>/dev/null || true)
fi
if [ -z "$epoch" ]; then
  epoch=$(date +%s)
fi

printf '%s (%s) unstable; urgency=medium\n\n' "$package" "$version"
awk '
  function wrap(s, first, rest,   words, n, i, line, count) {
    n = split(s, words, / +/)
    line = first
    count = 0
    for (i = 1; i <= n; i++) {
      if (words[i] == "") continue
      if (count > 0 && length(line) + 1 + length(words[i]) > 80) {
        print line
        line = rest
        count = 0
      }
      line = count > 0 ? line " " words[i] : line words[i]
      count++
    }
    if (count > 0) print line
  }
  function flush() {
    if (text != "") wrap(text, first, rest)
    text = ""
  }
  /^## / { flush(); started = 1; sub(/^## +/, ""); wrap($0, "  * ", "    "); next }
  # Before the first section: the title and the note on versions, not changes.
  !started { next }
  /^[ \t]*$/ { flush(); next }
  /^- / { flush(); sub(/^- +/, ""); text = $0; first = "    - "; rest = "      "; next }
  /^  / && text != "" { sub(/^ +/, ""); text = text " " $0; next }
  { if (text == "") { first = "    "; rest = "    "; text = $0 } else text = text " " $0 }
  END { flush() }
' "$news"
printf '\n -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "@$epoch")"
