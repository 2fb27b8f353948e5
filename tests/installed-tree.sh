#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a Linux desktop
# needs of it: the program, its assets where it looks for them, a valid
# launcher entry, valid AppStream metadata and the icon in every theme size.
set -euo pipefail
build=$1
app_id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

fail() { echo "$*"; exit 1; }
[ -x "$prefix/bin/meteogram" ] || fail "no bin/meteogram"
for asset in cities.json city-names.json images/app.png images/info.png images/leg_um_ru_cbase_256.png \
    images/mgram_mask_540.png images/mgram_mask_630.png images/transp_mask.png; do
    [ -f "$prefix/share/meteogram/assets/$asset" ] || fail "no share/meteogram/assets/$asset"
done
[ -f "$prefix/share/doc/meteogram/copyright" ] || fail "no share/doc/meteogram/copyright"
# Nothing of the build tree's layout leaks into the installed one.
[ ! -e "$prefix/bin/assets" ] || fail "assets installed beside the executable"

desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
desktop-file-validate "$desktop"
grep -qx 'Name\[ru\]=Прогноз погоды' "$desktop" || fail "no Russian name in $desktop"
grep -q '^Comment\[ru\]=' "$desktop" || fail "no Russian comment in $desktop"
grep -q '^Comment=' "$desktop" || fail "no English comment in $desktop"
grep -qx "Icon=$app_id" "$desktop" || fail "the launcher names another icon"
appstreamcli validate --no-net --pedantic "$metainfo"

for size in 16 22 24 32 48 64 128 256 512; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -f "$icon" ] || fail "no $size px icon"
done
for size in 16 22 24 32 48; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}@2/apps/$app_id.png" ] ||
        fail "no $size px icon for twice the density"
done
echo "installed tree complete under $prefix"
