#!/usr/bin/env bash
# Checks that every source file the README names exists: a map that sends a newcomer to a file
# that moved or went is worse than none. Paths are read as the README writes them, in
# backquotes, from src/ ("core/net/httpclient.cpp", "main.cpp") or from the root
# ("tests/tst_faults.cpp", "tools/windows/try").
set -euo pipefail
root=$1
missing=0
named=0
while IFS= read -r path; do
    named=$((named + 1))
    if [ ! -e "$root/$path" ] && [ ! -e "$root/src/$path" ]; then
        echo "README.md names $path, which is neither under src/ nor under the root"
        missing=$((missing + 1))
    fi
done < <(grep -o '`[A-Za-z0-9_./-]*\.\(h\|cpp\|sh\|txt\|in\)`' "$root/README.md" | tr -d '`' |
    grep '/\|^main\.cpp$' | grep -v '^build' | sort -u)
if [ "$missing" -gt 0 ]; then
    exit 1
fi
echo "all $named source files that README.md names exist"
