# Sourced by tools/windows/build and try: which DLLs a Windows binary imports,
# and whether a folder of binaries carries every one that Windows itself does
# not have (tools/windows/system-dlls.txt). Wine keeps DLLs of its own that a
# clean Windows lacks (zlib1.dll among them), so only reading the imports shows
# what a user's machine will miss.

windows_objdump=x86_64-w64-mingw32-objdump
mapfile -t windows_system_dlls < <(grep -v -e '^#' -e '^[[:space:]]*$' \
    "$(dirname "${BASH_SOURCE[0]}")/system-dlls.txt")

# imports_of BINARY: the DLLs it imports, in lower case, one a line.
imports_of() {
    "$windows_objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: *//p' | tr -d '\r' |
        tr '[:upper:]' '[:lower:]'
}

# is_system_dll NAME: true when every Windows 10 and 11 has it.
is_system_dll() {
    local name=${1,,} pattern
    for pattern in "${windows_system_dlls[@]}"; do
        # The list's "*" is a wildcard, so the pattern stays unquoted.
        # shellcheck disable=SC2053
        [[ $name == $pattern ]] && return 0
    done
    return 1
}

# binaries_in FOLDER: every executable and DLL below FOLDER.
binaries_in() {
    find "$1" -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort
}

# ships FOLDER NAME: true when FOLDER itself holds NAME, whatever its case. The
# loader finds a plugin's DLLs in the program's folder, not in the plugin's.
ships() {
    [ -n "$(find "$1" -maxdepth 1 -iname "$2" -print -quit)" ]
}

# ship_imports FOLDER DIR...: copies into FOLDER every DLL that a binary below it
# imports and Windows lacks, and those DLLs' own in turn, each from the first DIR
# that has it. Fails, naming each, when a DLL is found in none of them.
ship_imports() {
    local folder=$1
    shift
    local queue binary dll dir found missing=0
    mapfile -t queue < <(binaries_in "$folder")
    while [ ${#queue[@]} -gt 0 ]; do
        binary=${queue[0]}
        queue=("${queue[@]:1}")
        while read -r dll; do
            is_system_dll "$dll" && continue
            ships "$folder" "$dll" && continue
            found=
            for dir in "$@"; do
                found=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)
                [ -n "$found" ] && break
            done
            if [ -z "$found" ]; then
                echo "$dll, which ${binary#"$folder"/} imports, is in none of: $*" >&2
                missing=1
                continue
            fi
            cp "$found" "$folder/"
            queue+=("$folder/$(basename "$found")")
        done < <(imports_of "$binary")
    done
    return $missing
}

# check_imports FOLDER: fails, naming each, when a binary below FOLDER imports a
# DLL that is neither in FOLDER nor a part of Windows.
check_imports() {
    local folder=$1 binary dll missing=0 count=0
    while read -r binary; do
        count=$((count + 1))
        while read -r dll; do
            is_system_dll "$dll" || ships "$folder" "$dll" && continue
            echo "$dll, which ${binary#"$folder"/} imports, is not shipped and not a part of Windows" >&2
            missing=1
        done < <(imports_of "$binary")
    done < <(binaries_in "$folder")
    [ $missing -eq 0 ] && echo "every DLL that the $count binaries of $folder import is shipped or a part of Windows"
    return $missing
}
