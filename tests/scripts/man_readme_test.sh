#!/usr/bin/env bash
# The manual pages' DIAGNOSTICS and EXIT STATUS say what the README's table of exit
# statuses and messages says, program by program:
#  - each row of the table that names messages is a DIAGNOSTICS entry of the page, in
#    the same order: the entry's tags are those messages, in the same order, its text
#    begins with the row's "when" and gives the row's exit status;
#  - each row without a message (success, a failed write) is in the EXIT STATUS entry
#    of its status, with its "when" and what the program prints;
#  - the page's EXIT STATUS lists exactly the statuses of the table.
# And each page's SEE ALSO says where each package puts the README and the sample picture,
# an entry a package (the table PLACES below); the tarball's place is where the README's own
# install lines unpack it (their tar line's -C folder and --strip-components, applied to
# the path the tarball holds it at).
# The pages are read from their roff source, so no man or groff is needed.
#
#   man_readme_test.sh README MAN_DIR
set -uo pipefail

readme=$1
man_dir=$2

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Lower case, spaces squeezed, no space at either end: the pages fill their lines anew.
normal() { printf '%s' "$1" | tr -s ' \t\n' '   ' | sed 's/^ //; s/ $//' | tr '[:upper:]' '[:lower:]'; }

# The table's rows, one a line: when, monolook prints, status, monosketch prints, status,
# separated by tabs.
# shellcheck disable=SC2016 # the backquotes are the README's, not a command
readonly HEADER='| when | `monolook` prints | status | `monosketch` prints | status |'
table=$(awk -v header="$HEADER" '
  $0 == header { inside = 1; getline; next }
  inside && /^\|/ {
    line = substr($0, 3, length($0) - 4)
    gsub(/ \| /, "\t", line)
    print line
    next
  }
  inside { exit }' "$readme")
if [ -z "$table" ]; then
  echo "FAIL: $readme has no table headed '$HEADER'"
  exit 1
fi

# The messages of a README cell: its code spans, joined by " / ".
# shellcheck disable=SC2016 # the backquotes are the README's, not a command
messages_of() { printf '%s' "$1" | grep -o '`[^`]*`' | tr -d '`' | paste -sd/ | sed 's|/| / |g'; }

# The entries of a page's EXIT STATUS and DIAGNOSTICS, one a line, from its roff source:
#   S <tab> status <tab> text        (EXIT STATUS; the status is the tag's first number)
#   D <tab> tag / tag... <tab> text  (DIAGNOSTICS; a .TQ adds a tag)
#   A <tab> tag <tab> text           (SEE ALSO)
entries_of() {
  awk '
    function unquote(s) { sub(/^"/, "", s); sub(/"$/, "", s); return s }
    # A font macro line (.B, .BR, ...) as the text it shows; escapes as the characters.
    function text(line,   out, i, c, quoted, word) {
      if (line ~ /^\.(B|I) /) {
        line = unquote(substr(line, 4))
      } else if (line ~ /^\.(BR|RB|IR|RI|BI|IB) /) {
        line = substr(line, 5); out = ""; word = ""; quoted = 0
        for (i = 1; i <= length(line); i++) {
          c = substr(line, i, 1)
          if (c == "\"") quoted = !quoted
          else if (c == " " && !quoted) { out = out word; word = "" }
          else word = word c
        }
        line = out word
      }
      gsub(/\\-/, "-", line); gsub(/\\%/, "", line); gsub(/\\&/, "", line); gsub(/\\\(rs/, "\\", line)
      return line
    }
    function flush() {
      if (kind != "") print kind "\t" tags "\t" body
      kind = ""; tags = ""; body = ""
    }
    /^\.SH / { flush(); section = unquote(substr($0, 5)); next }
    section != "EXIT STATUS" && section != "DIAGNOSTICS" && section != "SEE ALSO" { next }
    /^\.TP/ { flush(); kind = (section == "DIAGNOSTICS") ? "D" : (section == "SEE ALSO") ? "A" : "S"; want_tag = 1; next }
    /^\.TQ/ { want_tag = 1; next }
    /^\.(PP|P|LP|RS|RE|IP)( |$)/ { flush(); next }
    kind == "" { next }
    want_tag {
      tag = text($0)
      if (kind == "S") { match(tag, /[0-9]+/); tag = substr(tag, RSTART, RLENGTH) }
      tags = (tags == "") ? tag : tags " / " tag
      want_tag = 0
      next
    }
    { body = (body == "") ? text($0) : body " " text($0) }
    END { flush() }' "$1"
}

check_page() {  # check_page NAME PRINTS_COLUMN STATUS_COLUMN
  local name=$1 prints_column=$2 status_column=$3 page="$man_dir/$1.1" before=$failures
  local entries diagnostics exit_statuses row when prints status messages
  local index=0 entry tags body readme_statuses page_statuses status_text
  if [ ! -f "$page" ]; then
    fail "$page is missing"
    return
  fi
  entries=$(entries_of "$page")
  diagnostics=$(printf '%s\n' "$entries" | grep '^D' || true)
  exit_statuses=$(printf '%s\n' "$entries" | grep '^S' || true)
  [ -n "$diagnostics" ] || fail "$name: no DIAGNOSTICS entries"
  [ -n "$exit_statuses" ] || fail "$name: no EXIT STATUS entries"

  while IFS=$'\t' read -r -a row; do
    when=${row[0]}
    prints=${row[$prints_column]}
    status=${row[$status_column]}
    messages=$(messages_of "$prints")
    if [ -n "$messages" ]; then
      index=$((index + 1))
      entry=$(printf '%s\n' "$diagnostics" | sed -n "${index}p")
      if [ -z "$entry" ]; then
        fail "$name: DIAGNOSTICS has no entry $index for '$messages'"
        continue
      fi
      IFS=$'\t' read -r _ tags body <<<"$entry"
      [ "$tags" = "$messages" ] || fail "$name: DIAGNOSTICS entry $index is '$tags', the README's row '$messages'"
      [[ "$(normal "$body")" == "$(normal "$when")"* ]] ||
        fail "$name: '$tags' does not begin with the README's '$when' (it says: $body)"
      [[ "$(normal "$body")" == *"the exit status is $status."* ]] ||
        fail "$name: '$tags' does not give the README's exit status $status"
    else
      status_text=$(printf '%s\n' "$exit_statuses" | awk -F '\t' -v s="$status" '$2 == s { print $3 }')
      if [ -z "$status_text" ]; then
        fail "$name: EXIT STATUS has no $status, the README's status when '$when'"
        continue
      fi
      [[ "$(normal "$status_text")" == *"$(normal "${when%.}")"* ]] ||
        fail "$name: EXIT STATUS $status does not say the README's '$when'"
      [[ "$(normal "$status_text")" == *"$(normal "$prints")"* ]] ||
        fail "$name: EXIT STATUS $status does not say the README's '$prints'"
    fi
  done <<<"$table"
  if [ "$index" -ne "$(printf '%s\n' "$diagnostics" | grep -c .)" ]; then
    fail "$name: DIAGNOSTICS has $(printf '%s\n' "$diagnostics" | grep -c .) entries, the README's table $index messages"
  fi

  readme_statuses=$(printf '%s\n' "$table" | cut -f "$((status_column + 1))" | sort -un | paste -sd' ')
  page_statuses=$(printf '%s\n' "$exit_statuses" | cut -f 2 | sort -un | paste -sd' ')
  [ "$readme_statuses" = "$page_statuses" ] ||
    fail "$name: EXIT STATUS lists $page_statuses, the README's table $readme_statuses"

  if ((failures == before)); then
    echo "$name(1): $index messages and the statuses $page_statuses as the README's table has them"
  fi
}

check_page monolook 1 2
check_page monosketch 3 4

# Where each package puts the README and the sample: the SEE ALSO entry's tag, then the
# two paths its text must give. A tarball holds them below TOP/usr/share/doc/monobitmap/.
readonly TARBALL_DOC=TOP/usr/share/doc/monobitmap
readonly PLACES=(
  "the Debian package|/usr/share/doc/monobitmap/README.md.gz|/usr/share/doc/monobitmap/examples/intelww4.bmp"
  "a tarball unpacked by the README's lines|~/.local/monobitmap/share/doc/monobitmap/README.md.gz|~/.local/monobitmap/share/doc/monobitmap/examples/intelww4.bmp"
  "a Windows zip|README.md and intelww4.bmp beside the programs|"
)

# The README's tar line: where its -C and --strip-components put the tarball's README.
tar_line=$(grep -m 1 -E '^tar -xzf .* -C [^ ]+ --strip-components=[0-9]+' "$readme")
if [ -z "$tar_line" ]; then
  fail "the README has no tar -xzf line with -C and --strip-components"
else
  into=$(sed -E 's/.* -C ([^ ]+) .*/\1/' <<<"$tar_line")
  strip=$(sed -E 's/.*--strip-components=([0-9]+).*/\1/' <<<"$tar_line")
  unpacked="$into/$(cut -d/ -f"$((strip + 1))"- <<<"$TARBALL_DOC/README.md.gz")"
  [ "$unpacked" = "$(cut -d'|' -f2 <<<"${PLACES[1]}")" ] ||
    fail "the README's tar line ($tar_line) unpacks the README to $unpacked, not where the table of places says"
fi

for name in monolook monosketch; do
  before=$failures
  places=$(entries_of "$man_dir/$name.1" | grep '^A' || true)
  for place in "${PLACES[@]}"; do
    IFS='|' read -r package readme_path sample_path <<<"$place"
    body=$(awk -F '\t' -v tag="$package" '$2 == tag { print $3 }' <<<"$places")
    if [ -z "$body" ]; then
      fail "$name: SEE ALSO has no entry '$package'"
      continue
    fi
    for path in "$readme_path" $sample_path; do
      [[ "$body" == *"$path"* ]] || fail "$name: SEE ALSO's '$package' does not say '$path' (it says: $body)"
    done
  done
  if ((failures == before)); then
    echo "$name(1): SEE ALSO says where each of the ${#PLACES[@]} kinds of package puts the README"
  fi
done

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
