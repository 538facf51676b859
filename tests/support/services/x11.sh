# A private X display for the tests that run the program as a user does,
# sourced by with-services with $build set: an Xvfb server on a display
# number of its own (24-bit colour, 1280 x 1024 pixels at 96 pixels per inch)
# and a small real window manager on it, so that maximising, focus and the
# close box behave as on a desktop. Everything the window manager reads or
# writes lives under "$build/x11"; the user's own display and settings are
# never touched.
#
# It exports PV_X_DISPLAY (the display name) for those tests only: DISPLAY
# itself stays as it was, so the in-process widget tests keep drawing
# offscreen. When the display cannot start it says why in PV_X_SKIP.

pv_x11_start() {
    local root
    root="$(cd "$build" && pwd)/x11" || { pv_x11_why="no build folder $build"; return 1; }
    local missing="" tool
    for tool in Xvfb openbox wmctrl xdotool xwd xprop; do
        command -v "$tool" >/dev/null || missing="$missing $tool"
    done
    if [ -n "$missing" ]; then
        pv_x11_why="not installed:$missing"
        return 1
    fi
    # A server or window manager left over from an interrupted run goes first.
    local old
    for old in "$root/openbox.pid" "$root/xvfb.pid"; do
        [ -f "$old" ] && kill "$(cat "$old")" 2>/dev/null
    done
    rm -rf "$root"
    mkdir -p "$root"/{config/openbox,data,cache,log}

    # The server picks a free display number itself and writes it once it
    # takes connections.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
        3>"$root/display" >"$root/log/xvfb.out" 2>&1 &
    local xvfb=$!
    echo "$xvfb" >"$root/xvfb.pid"
    cleanup+=("kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null")
    local tries=0
    until [ -s "$root/display" ]; do
        tries=$((tries + 1))
        if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -gt 100 ]; then
            pv_x11_why="Xvfb did not start: $(tail -n 3 "$root/log/xvfb.out" | tr '\n' ' ')"
            return 1
        fi
        sleep 0.1
    done
    local display=":$(head -n 1 "$root/display")"

    # Click to focus, new windows take the focus, no desktop margins, and no
    # menus or key bindings that could catch a key meant for the program.
    cat >"$root/config/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus>
    <focusNew>yes</focusNew>
    <followMouse>no</followMouse>
    <focusLast>yes</focusLast>
  </focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard>
  <mouse>
    <context name="Frame"><mousebind button="A-Left" action="Press"><action name="Focus"/></mousebind></context>
    <context name="Titlebar"><mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind></context>
    <context name="Client"><mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind></context>
    <context name="Close"><mousebind button="Left" action="Click"><action name="Close"/></mousebind></context>
    <context name="Maximize"><mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind></context>
    <context name="Iconify"><mousebind button="Left" action="Click"><action name="Iconify"/></mousebind></context>
  </mouse>
  <menu></menu>
</openbox_config>
XML

    XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" \
        DISPLAY="$display" openbox --sm-disable --config-file "$root/config/openbox/rc.xml" \
        >"$root/log/openbox.out" 2>&1 &
    local wm=$!
    echo "$wm" >"$root/openbox.pid"
    # The window manager goes before the server it runs on.
    cleanup=("kill $wm 2>/dev/null; wait $wm 2>/dev/null" "${cleanup[@]}")
    tries=0
    until DISPLAY="$display" wmctrl -m >/dev/null 2>&1; do
        tries=$((tries + 1))
        if ! kill -0 "$wm" 2>/dev/null || [ "$tries" -gt 100 ]; then
            pv_x11_why="the window manager did not start: $(tail -n 3 "$root/log/openbox.out" | tr '\n' ' ')"
            return 1
        fi
        sleep 0.1
    done

    export PV_X_DISPLAY="$display"
    unset PV_X_SKIP
    return 0
}

if ! pv_x11_start; then
    echo "x11: the private display is not running: $pv_x11_why" >&2
    export PV_X_SKIP="$pv_x11_why"
fi
