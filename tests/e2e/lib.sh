# Helpers for the end-to-end scripts: a private X server, finding a window by
# its name, typing, screenshots and reading pixels. Source this file; every
# function prints its error on standard error and returns non-zero.
#
#   e2e_start_xvfb            starts Xvfb on a free display, exports DISPLAY
#   e2e_launch PROGRAM...     starts a program in the background (E2E_PIDS)
#   e2e_wait_window NAME [S]  prints the id of the window named NAME
#   e2e_screenshot WID FILE   saves the window as a PNG
#   e2e_pixel FILE X Y        prints "R,G,B" of that pixel
#   e2e_size FILE             prints "W H" of an image
#   e2e_terminate PID         sends SIGTERM, waits up to 10 s for the end
#   e2e_begin                 a scratch folder (E2E_WORK) and an X display
#   e2e_cleanup               ends what the functions above began, removes
#                             E2E_WORK and every path listed in E2E_REMOVE
# e2e_begin and e2e_start_xvfb install e2e_cleanup as the EXIT trap.

E2E_PIDS=()
E2E_XVFB_PID=
E2E_WORK=
E2E_REMOVE=()

e2e_fail() {
    echo "FAIL: $*" >&2
    return 1
}

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    E2E_PIDS=()
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
        E2E_XVFB_PID=
    fi
    [ ${#E2E_REMOVE[@]} -eq 0 ] || rm -rf -- "${E2E_REMOVE[@]}"
    E2E_REMOVE=()
    [ -z "$E2E_WORK" ] || rm -rf -- "$E2E_WORK"
    E2E_WORK=
}

# Makes the scratch folder E2E_WORK and starts the X server; both go at exit.
# The programs started find no settings of the user or the machine, and
# their data (the pass archive) goes into E2E_WORK, never into the home
# folder of whoever runs the tests.
e2e_begin() {
    E2E_WORK=$(mktemp -d)
    export XDG_DATA_HOME="$E2E_WORK/data"
    trap e2e_cleanup EXIT
    export XDG_CONFIG_HOME=$E2E_WORK/no-config XDG_CONFIG_DIRS=$E2E_WORK/no-config
    e2e_start_xvfb
}

# Starts Xvfb (1024x768, 24 bit) on a free display. Xvfb picks the display
# itself (-displayfd), so parallel test runs never share one.
e2e_start_xvfb() {
    local numfile i d
    numfile=$(mktemp)
    # -noreset: without it the server resets whenever its last client leaves
    # (the readiness probe below), refusing connections for a moment.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
    E2E_XVFB_PID=$!
    trap e2e_cleanup EXIT
    for i in $(seq 1 200); do
        d=$(head -n 1 "$numfile" 2>/dev/null)
        if [ -n "$d" ] && xdpyinfo -display ":$d" >/dev/null 2>&1; then
            rm -f "$numfile"
            export DISPLAY=":$d"
            return 0
        fi
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$numfile"
    e2e_fail "no X display could be started"
}

# Starts a program on the display in the background; its pid is appended to
# E2E_PIDS and kept in E2E_LAST_PID.
# Its standard error goes to E2E_LOG (a temporary file unless set), which a
# failed wait for its window prints.
e2e_launch() {
    if [ -z "${E2E_LOG:-}" ]; then
        E2E_LOG=$(mktemp)
        E2E_REMOVE+=("$E2E_LOG")
    fi
    "$@" >/dev/null 2>>"$E2E_LOG" &
    E2E_LAST_PID=$!
    E2E_PIDS+=("$E2E_LAST_PID")
}

# What the launched programs said, and whether the last one still runs.
e2e_report_program() {
    if [ -n "${E2E_LAST_PID:-}" ] && ! kill -0 "$E2E_LAST_PID" 2>/dev/null; then
        echo "the program is no longer running" >&2
    fi
    echo "DISPLAY=${DISPLAY:-}" >&2
    [ -z "${E2E_LOG:-}" ] || tail -n 20 "$E2E_LOG" >&2
}

# Prints the id of the first visible window whose name is exactly NAME,
# waiting up to SECONDS (default 60: a loaded machine may be slow).
e2e_wait_window() {
    local name=$1 seconds=${2:-60} wid pattern
    local tries=$((seconds * 20))
    # xdotool takes a regular expression: quote the name's special characters.
    pattern=$(printf '%s' "$name" | sed 's/[][\\.*^$()+?{}|]/\\&/g')
    while [ "$tries" -gt 0 ]; do
        wid=$(xdotool search --onlyvisible --name "^${pattern}\$" 2>/dev/null | head -n 1)
        if [ -n "$wid" ]; then
            echo "$wid"
            return 0
        fi
        sleep 0.05
        tries=$((tries - 1))
    done
    e2e_report_program
    e2e_fail "no window named '$name' within ${seconds}s"
}

# Types text into the focused widget of a window, keystroke by keystroke.
e2e_type() {
    local wid=$1 text=$2
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool type --delay 1 -- "$text"
}

# Types each line of a file and presses Return after each one.
e2e_type_file() {
    local wid=$1 file=$2 line
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line%$'\r'}
        [ -n "$line" ] && xdotool type --delay 1 -- "$line"
        xdotool key Return
    done <"$file"
}

# Saves the window (its X geometry: without a window manager that is the Qt
# window with its menu bar) as a PNG.
e2e_screenshot() {
    local wid=$1 file=$2
    import -window "$wid" "$file" 2>/dev/null || e2e_fail "screenshot of $wid failed"
}

# Prints "R,G,B" of the pixel at X, Y of an image file.
e2e_pixel() {
    local file=$1 x=$2 y=$3
    convert "$file" -crop "1x1+${x}+${y}" -depth 8 \
        -format '%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]\n' info:
}

# Prints "W H" of an image file.
e2e_size() {
    identify -format '%w %h\n' "$1"
}

# The number of visible windows of process PID; an open menu is one more.
e2e_visible_windows() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l
}

# Waits until a condition command succeeds, up to SECONDS.
e2e_wait_until() {
    local seconds=$1
    shift
    local tries=$((seconds * 20))
    while [ "$tries" -gt 0 ]; do
        if "$@"; then
            return 0
        fi
        sleep 0.05
        tries=$((tries - 1))
    done
    return 1
}

# Sends SIGTERM to PID and waits up to 10 s for it to end.
e2e_terminate() {
    local pid=$1
    kill -TERM "$pid"
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    e2e_fail "SIGTERM did not end the program"
}
