#!/usr/bin/env bash
# Starts the fake service and the real program against it, and reads the
# program's diagnostic lines: page, picture address, width and mask.
set -euo pipefail
bin=$1
port=$2
work=$(mktemp -d)
fake_pid=
trap 'kill $fake_pid 2>/dev/null; rm -rf "$work"' EXIT

. "$(dirname "$0")/../tools/fake-meteo-service/start.sh"
echo '{"build": "1"}' > "$work/config.json"
start_fake_service "$bin" "$port" "$work/fake.log" --config "$work/config.json"

status=0
# A configuration folder of its own: the saved location of whoever runs the
# tests stays out of it, and the first run finds an empty store.
XDG_CONFIG_HOME="$work/config" timeout 5 "$bin/meteogram-smoke" 2> "$work/app.log" || status=$?
cat "$work/app.log"
# The program runs until its window is closed: the time limit ends it.
[ "$status" -eq 124 ] || { echo "the program ended by itself with status $status"; exit 1; }

# Qt's own warnings tell of a fault in the program, such as a connection made to nothing.
if grep -E "^(qt\.[a-z.]+:|QObject::)" "$work/app.log"; then
    echo "Qt warned while the program ran"
    exit 1
fi

base="http://127.0.0.1:$port"
expect() {
    grep -qE "^\[[0-9: .-]+\] $1\$" "$work/app.log" || { echo "missing line: $1"; exit 1; }
}
expect "-> getPage\(mainpage\):  $base/um/php/meteorogram_map_um\.php\?ntype=0u&row=339&col=241&lang=en"
expect "-> getPage\(forecast\):  $base/um/metco/mgram_pict\.php\?ntype=0u&fdate=2026121606&row=339&col=241&lang=en&dummy=[0-9]+"
expect "-> Forecast width:  540"
expect "-> Mask: assets/images/mgram_mask_540\.png"
expect "_loadPreferences\(\): null, null, null"
