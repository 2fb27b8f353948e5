#!/usr/bin/env bash
# The check that a Windows distribution carries every DLL it imports, on small
# programs made here with the MinGW-w64 cross compiler: one that imports a DLL of
# ours is refused until that DLL lies beside it (a plugin's import is looked for
# beside the program, whatever its case), and one that imports only Windows'
# own DLLs passes as it is.
set -euo pipefail
compiler=x86_64-w64-mingw32-g++
. "$(dirname "$0")/../tools/windows/imports.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > helper.cpp <<'SOURCE'
extern "C" __declspec(dllexport) int helperValue() { return 7; }
SOURCE
cat > program.cpp <<'SOURCE'
#include <windows.h>
extern "C" __declspec(dllimport) int helperValue();
int main() { return helperValue() + int(GetTickCount() & 0); }
SOURCE
cat > plugin.cpp <<'SOURCE'
extern "C" __declspec(dllimport) int helperValue();
extern "C" __declspec(dllexport) int pluginValue() { return helperValue(); }
SOURCE
"$compiler" -shared -o Helper.dll helper.cpp -Wl,--out-implib,libhelper.a
"$compiler" -o program.exe program.cpp -L. -lhelper -static
"$compiler" -shared -o plugin.dll plugin.cpp -L. -lhelper -static

expect() {
    local outcome=$1 folder=$2 pattern=${3:-}
    local said status=0
    said=$(check_imports "$folder" 2>&1) || status=$?
    if [ "$outcome" = passes ] && [ $status -ne 0 ]; then
        echo "FAILED: $folder refused: $said"
        exit 1
    fi
    if [ "$outcome" = fails ] && { [ $status -eq 0 ] || ! grep -q -- "$pattern" <<< "$said"; }; then
        echo "FAILED: $folder not refused for $pattern: $said"
        exit 1
    fi
    echo "$outcome: $folder"
}

# Only Windows' own DLLs (the runtime linked in).
mkdir system-only
cat > alone.cpp <<'SOURCE'
#include <windows.h>
int main() { return int(GetTickCount() & 0); }
SOURCE
"$compiler" -o system-only/alone.exe alone.cpp -static
expect passes system-only

mkdir -p missing/plugins
cp program.exe missing/
cp plugin.dll missing/plugins/
expect fails missing 'helper.dll, which program.exe imports'
expect fails missing 'helper.dll, which plugins/plugin.dll imports'

# Beside the program, in the case the linker wrote (Helper.dll) or another.
mkdir -p shipped/plugins
cp program.exe shipped/
cp plugin.dll shipped/plugins/
cp Helper.dll shipped/HELPER.DLL
expect passes shipped

# A DLL beside the plugin only is not found by the loader.
mkdir -p beside-plugin/plugins
cp program.exe Helper.dll beside-plugin/plugins/
expect fails beside-plugin 'helper.dll, which plugins/program.exe imports'

# An import that is a part of no Windows: the MinGW-w64 C++ runtime, left unlinked.
mkdir runtime
cat > dynamic.cpp <<'SOURCE'
#include <string>
int main(int argc, char **) { return int(std::to_string(argc).size()); }
SOURCE
"$compiler" -o runtime/dynamic.exe dynamic.cpp
expect fails runtime 'libstdc++-6.dll, which dynamic.exe imports'

# Laying out: the program's and the plugin's import is copied from where it is
# found, once; one found nowhere fails and is named.
mkdir -p laid-out/plugins elsewhere nowhere
cp program.exe laid-out/
cp plugin.dll laid-out/plugins/
cp Helper.dll elsewhere/
if said=$(ship_imports laid-out nowhere 2>&1); then
    echo "FAILED: laid out with no helper.dll anywhere"
    exit 1
fi
grep -q 'helper.dll, which program.exe imports, is in none of: nowhere' <<< "$said" ||
    { echo "FAILED: not named: $said"; exit 1; }
ship_imports laid-out nowhere elsewhere
[ "$(find laid-out -iname helper.dll | wc -l)" -eq 1 ] || { echo "FAILED: helper.dll not laid out once"; exit 1; }
expect passes laid-out
