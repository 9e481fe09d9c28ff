#!/usr/bin/env bash
# Runs the ASan suite. LeakSanitizer's own tracer now and then dies at a process's exit ("Tracer
# caught signal 11", then "LeakSanitizer has encountered a fatal error"), a fault of the sanitizer,
# not of the test. When every failed test died so, those tests run once more, leak checks on, and
# must pass; any other failure fails at once.
set -uo pipefail
junit=build/asan/asan-tests.xml
ctest --preset asan --output-junit "$PWD/$junit" "$@" && exit 0
/usr/bin/python3 - "$junit" <<'EOF' || exit 1
import sys
import xml.etree.ElementTree as tree

failed = [case for case in tree.parse(sys.argv[1]).iter("testcase")
          if case.get("status") not in ("run", "notrun", "disabled")]
tracer = [case for case in failed
          if "LeakSanitizer has encountered a fatal error" in (case.findtext("system-out") or "")]
for case in failed:
    print("failed: %s%s" % (case.get("name"), " (the leak checker's tracer died)"
                            if case in tracer else ""))
sys.exit(0 if failed and len(tracer) == len(failed) else 1)
EOF
echo "only the leak checker's tracer died: those tests once more"
ctest --preset asan --rerun-failed --output-on-failure
