#!/usr/bin/env bash
# A keyboard user chooses a city in the real program, on a real X server with real key events:
# F10, Enter opens the city list, Down, Enter takes its second city. The program saves it, and
# after a restart it loads it back and asks for that city's forecast. Then typing finds a city
# by the middle of its name in Cyrillic ("Подл"), by its Latin spelling ("Minsk") and by the
# name people know it by ("Homel"), and a typo followed by Enter chooses nothing.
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

# The saved location's file, as the program keeps it under its configuration folder.
saved_file="$work/config/meteogram/location.ini"
# How many lines the city list writes at each opening: one per city of the catalogue.
list_lines=$(grep -c '"name"' "$bin/assets/cities.json")

# Waits up to ten seconds for the log line of the save and then for the saved file to hold the
# city, so that the program is stopped only once the choice has reached the disk.
expect_saved() {
    local log=$1 name=$2 row=$3 col=$4
    wait_for "$log" "_savePreferences\\(\\): $name, $row, $col\$"
    for _ in $(seq 200); do
        grep -qx "city=$name" "$saved_file" 2>/dev/null &&
            grep -qx "row=$row" "$saved_file" && grep -qx "col=$col" "$saved_file" && return 0
        sleep 0.05
    done
    echo "$saved_file does not hold $name, $row, $col:"
    cat "$saved_file" 2>/dev/null || echo "(no file)"
    return 1
}

# Opens the city list from the menu and waits until the whole list has been built.
open_list() {
    local log=$1
    local before
    before=$(grep -c '^ List<dynamic> ' "$log" || true)
    xdotool key F10 Return
    for _ in $(seq 200); do
        [ "$(grep -c '^ List<dynamic> ' "$log")" -ge $((before + list_lines)) ] && return 0
        sleep 0.05
    done
    echo "the city list did not open"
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

# Types the text as X key events, from a keyboard layout that has its letters. xdotool would
# otherwise lend a spare key each letter in turn, and a program that reads the keys late, as on a
# busy machine, looks the key up in the map of a later letter: Qt fetches the keyboard map when it
# reads the change, not as it was when the key was pressed.
type_text() {
    if LC_ALL=C grep -q '[^ -~]' <<< "$1"; then
        setxkbmap -layout ru
    else
        setxkbmap -layout us
    fi
    xdotool type --delay 40 "$1"
}

# Opens the city list, types the text and takes the city the list went to.
choose_by_typing() {
    local log=$1 typed=$2
    shift 2
    open_list "$log"
    type_text "$typed"
    xdotool key Return
    expect_saved "$log" "$@"
}

# Types a text that matches no city and Enter: the list must stay open and save nothing. Esc and
# a new opening of the list come after them in the program's queue of events, so once the list
# has been built again the program has surely handled the Enter.
refused_typo() {
    local log=$1 typed=$2
    local file saves
    file=$(cat "$saved_file")
    saves=$(grep -c '_savePreferences(): ' "$log" || true)
    open_list "$log"
    type_text "$typed"
    xdotool key Return Escape
    open_list "$log"
    xdotool key Escape
    if [ "$(grep -c '_savePreferences(): ' "$log")" -ne "$saves" ] ||
        [ "$(cat "$saved_file")" != "$file" ]; then
        echo "Enter after the typo \"$typed\" saved a city:"
        grep '_savePreferences(): ' "$log"
        cat "$saved_file"
        return 1
    fi
}

stop() {
    kill "$program"
    wait "$program" 2>/dev/null || true
    program=
}

start "$work/first.log"
open_list "$work/first.log"
# The list writes a line per city, in its order: the second is the one Down goes to.
second=$(grep -m 2 '^ List<dynamic> ' "$work/first.log" | tail -n 1)
member() { sed -E "s/.*[{ ]$1: ([^,}]*).*/\\1/" <<< "$second"; }
city="$(member name), $(member row), $(member col)"
xdotool key Down Return
expect_saved "$work/first.log" "$(member name)" "$(member row)" "$(member col)"
stop

start "$work/second.log"
wait_for "$work/second.log" "_loadPreferences\\(\\): $city\$"
wait_for "$work/second.log" "getPage\\(mainpage\\): .*&row=$(member row)&col=$(member col)&"
choose_by_typing "$work/second.log" 'Подл' 'Бяла-Подляска' 410 286
choose_by_typing "$work/second.log" 'Minsk' 'Минск' 351 355
refused_typo "$work/second.log" 'Homle'
choose_by_typing "$work/second.log" 'Homel' 'Гомель' 384 418
stop
echo "chose and kept: $city; found by typing: Бяла-Подляска, Минск, Гомель; a typo chose nothing"
