# What the release's shell tests read of the programs under test, sourced by them.
# MONO_TESTED_PROGRAMS names the file that describes them (tests/support/tested_programs.h).

# setting KEY: the values KEY has in the description, one a line.
setting() { sed -n "s/^$1=//p" "$MONO_TESTED_PROGRAMS"; }

# Ends the test when the description says the programs could not be had (a Debian system
# whose archive did not serve what the install needed), saying why in the words the suites
# use, which the test's SKIP_REGULAR_EXPRESSION takes for a skip.
skip_if_unavailable() {
  if [ -n "${MONO_TESTED_PROGRAMS:-}" ] && grep -q '^unavailable=' "$MONO_TESTED_PROGRAMS"; then
    echo "MONO_TESTED_PROGRAMS: unavailable: $(setting unavailable)"
    exit 1
  fi
}

# Fails the test when the reference tool BMP_REFERENCE, built with the release's suites, is
# missing, and gives the command that builds it, BMP_REFERENCE_BUILD.
require_reference_tool() {
  if [ ! -x "$BMP_REFERENCE" ]; then
    echo "FAIL: the reference tool $BMP_REFERENCE is missing: the release's suites are not built;"
    echo "build them with: $BMP_REFERENCE_BUILD"
    exit 1
  fi
}
