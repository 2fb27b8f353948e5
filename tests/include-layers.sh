#!/usr/bin/env bash
# Checks that each folder of src/ includes only from the folders it may use: the table of the
# README's "Layout", written here once more as the check reads it. A folder may always use
# itself. Qt Widgets stay out of core through its library, which does not link them; this
# check keeps the layers inside each library apart, so that a feature never reaches up or
# sideways and the include graph between folders stays without cycles.
set -euo pipefail
source_dir=$1
declare -A may_use=(
    [core/base]=""
    [core/net]="core/base"
    [core/zoom]="core/base"
    [core/catalogue]="core/base"
    [core/state]="core/base core/net core/catalogue"
    [core/store]="core/base core/catalogue core/state"
    [core/forecast]="core/base core/net core/state"
    [ui/common]="core/*"
    [ui/zoom]="core/* ui/common"
    [ui/picture]="core/* ui/common ui/zoom"
    [ui/forecast]="core/* ui/common ui/zoom ui/picture"
    [ui/dialogs]="core/* ui/common ui/zoom ui/picture"
    [ui/page]="core/* ui/common ui/zoom ui/picture ui/forecast ui/dialogs"
    [ui/app]="core/* ui/*"
)

cd "$source_dir"
failures=0
mapfile -t files < <(find core ui -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
for file in "${files[@]}"; do
    folder=${file%/*}
    if [ -z "${may_use[$folder]+set}" ]; then
        echo "$file: $folder is not a folder of the table"
        failures=$((failures + 1))
        continue
    fi
    while IFS= read -r included; do
        target=${included%/*}
        [ "$target" = "$folder" ] && continue
        allowed=no
        for pattern in ${may_use[$folder]}; do
            # shellcheck disable=SC2053 # the table's entries are patterns
            if [[ $target == $pattern ]]; then
                allowed=yes
                break
            fi
        done
        if [ "$allowed" = no ]; then
            echo "$file includes \"$included\": $folder may not use $target"
            failures=$((failures + 1))
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done
if [ "$failures" -gt 0 ]; then
    echo "$failures include(s) across the layers"
    exit 1
fi
echo "every include of ${#files[@]} files stays within the layers"
