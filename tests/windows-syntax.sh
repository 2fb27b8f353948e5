#!/usr/bin/env bash
# Checks that every Windows-only path of the program compiles, with the
# MinGW-w64 cross compiler, syntax only: each source file that names _WIN32
# or Q_OS_WIN, and the version resource. Qt's own headers from this machine
# serve for the files that use Qt; the Win32 calls themselves live in a file
# that needs no Qt and is held to the warnings of the real build.
set -euo pipefail
source_dir=$1
generated_dir=$2
qt_headers=$3
resource=$4
compiler=x86_64-w64-mingw32-g++

qt_includes=(-I"$qt_headers")
for module in QtCore QtGui QtNetwork QtWidgets; do
    qt_includes+=(-I"$qt_headers/$module")
done

mapfile -t files < <(grep -rlE '_WIN32|Q_OS_WIN' "$source_dir" --include='*.cpp' | sort)
[ ${#files[@]} -gt 0 ] || { echo "no Windows-only source found under $source_dir"; exit 1; }
for file in "${files[@]}"; do
    echo "$compiler -fsyntax-only $file"
    if grep -qE '^#include <Q' "$file"; then
        # Linux Qt headers under a Windows compiler: their export attributes
        # differ, which says nothing about our code.
        "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Wno-attributes "${qt_includes[@]}" \
            -I"$source_dir" -I"$generated_dir" "$file"
    else
        "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$source_dir" "$file"
    fi
done

echo "x86_64-w64-mingw32-windres $resource"
x86_64-w64-mingw32-windres "$resource" -O coff -o /dev/null
