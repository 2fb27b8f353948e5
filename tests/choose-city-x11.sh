#!/usr/bin/env bash
# A keyboard user chooses a city in the real program, on a real X server with real key events:
# F10, Enter opens the city list, Down, Enter takes its second city. The program saves it, and
# after a restart it loads it back and asks for that city's forecast. Then typing finds a city
# by the middle of its name in Cyrillic ("Подл") and by its Latin spelling ("Minsk").
set -euo pipefail
bin=$1
port=$2
if [ -z "${CHOOSE_CITY_INSIDE_X:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" env CHOOSE_CITY_INSIDE_X=1 bash "$0" "$@"
fi
# The X server's own platform, whatever the test runner set.
unset QT_QPA_PLATFORM

work=$(mktemp -d)
program=
fake_pid=
cleanup() {
    kill $program $fake_pid 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/../tools/fake-meteo-service/start.sh"
start_fake_service "$bin" "$port" "$work/fake.log"

# Waits up to ten seconds for a line of the log that matches.
wait_for() {
    local log=$1 pattern=$2
    for _ in $(seq 200); do
        grep -qE "$pattern" "$log" && return 0
        sleep 0.05
    done
    echo "no line matching: $pattern"
    cat "$log"
    return 1
}

# Starts the program with the log given, and waits until it has read its saved location.
start() {
    XDG_CONFIG_HOME="$work/config" "$bin/meteogram-smoke" 2> "$1" &
    program=$!
    wait_for "$1" '_loadPreferences\(\): '
    window=$(xdotool search --sync --onlyvisible --name 'Прогноз погоды' | head -n 1)
    # No window manager gives the window the keyboard.
    xdotool windowfocus --sync "$window"
}

# Opens the city list, types the text as X key events and takes the city the list went to.
choose_by_typing() {
    local log=$1 typed=$2 city=$3
    local openings
    openings=$(grep -c '^ List<dynamic> ' "$log" || true)
    xdotool key F10 Return
    for _ in $(seq 200); do
        [ "$(grep -c '^ List<dynamic> ' "$log")" -gt "$openings" ] && break
        sleep 0.05
    done
    xdotool type --delay 40 "$typed"
    xdotool key Return
    wait_for "$log" "_savePreferences\\(\\): $city\$"
}

stop() {
    kill "$program"
    wait "$program" 2>/dev/null || true
    program=
}

start "$work/first.log"
xdotool key F10 Return
# The list writes a line per city, in its order: the second is the one Down goes to.
wait_for "$work/first.log" '^ List<dynamic> '
second=$(grep -m 2 '^ List<dynamic> ' "$work/first.log" | tail -n 1)
member() { sed -E "s/.*[{ ]$1: ([^,}]*).*/\\1/" <<< "$second"; }
city="$(member name), $(member row), $(member col)"
xdotool key Down Return
wait_for "$work/first.log" "_savePreferences\\(\\): $city\$"
stop

start "$work/second.log"
wait_for "$work/second.log" "_loadPreferences\\(\\): $city\$"
wait_for "$work/second.log" "getPage\\(mainpage\\): .*&row=$(member row)&col=$(member col)&"
choose_by_typing "$work/second.log" 'Подл' 'Бяла-Подляска, 410, 286'
choose_by_typing "$work/second.log" 'Minsk' 'Минск, 351, 355'
stop
echo "chose and kept: $city; found by typing: Бяла-Подляска, Минск"
