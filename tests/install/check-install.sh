#!/usr/bin/env bash
# Checks of the installed tree, one group per call: check-install.sh GROUP.
#   tree        cmake --install the build tree into $INSTALL_PREFIX (the fixture of the others)
#   files       exactly the programs and data files are installed, and they are what they say
#   programs    the installed programs run: --help, --version, a scan, the dialog offscreen
#   desktop     the desktop entry validates and names the installed program and icon
#   metainfo    the AppStream metadata validates and matches what is installed
#   man         the man pages render without warnings and describe every option and command
#   completion  bash-completion finds the completions in the prefix, and they complete; zsh's
#               and fish's completions give bash's answers
#   python      Debian's python3 imports the installed module, which talks to the installed vorn-sim
# The environment (set by CMakeLists.txt) names the prefix, the build tree, the version, the
# install directories, what was built (WITH_GUI, WITH_PYTHON, WITH_PRELOAD) and VORN_COM1..VORN_COM4,
# which point nowhere. Exit 77 is a skip.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/vorn-sim.sh"

group=${1:?usage: check-install.sh GROUP}
prefix=$INSTALL_PREFIX
bin=$prefix/$BINDIR
share=$prefix/$DATADIR
man1=$prefix/$MANDIR/man1
man8=$prefix/$MANDIR/man8
sbin=$prefix/$SBINDIR

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
skip() {
    echo "SKIPPED: $*"
    exit 77
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}
need_python() {
    [ "$WITH_PYTHON" = 1 ] || skip "the Python module is not built (VORN_BUILD_PYTHON=OFF)"
}
need_gui() {
    [ "$WITH_GUI" = 1 ] || skip "the dialog is not built (VORN_BUILD_GUI=OFF)"
}

read -ra programs <<<"$PROGRAMS"
# Where a program is installed: bin, or sbin for a daemon.
dir_of() {
    if [ -e "$prefix/$SBINDIR/$1" ]; then echo "$SBINDIR"; else echo "$BINDIR"; fi
}
path_of() { echo "$prefix/$(dir_of "$1")/$1"; }
read -ra man_pages <<<"$MAN_PAGES"
# The installed page of a program: man/manN/PROGRAM.N.gz.
page_of() {
    local page
    for page in "${man_pages[@]}"; do
        [ "${page%.[1-8]}" = "$1" ] && echo "$prefix/$MANDIR/man${page##*.}/$page.gz"
    done
}
preload=$prefix/$LIBDIR/vorn/libvorn-i2c.so

# The help text of an installed program, less the lines that show the other program's options.
help_of() {
    local other=vorn-sim
    [ "$1" = vorn-sim ] && other=vorn-cli
    "$(path_of "$1")" --help | grep -v -- "$other"
}

# Every option word (-y, --ten-bit) in a text.
option_words() {
    grep -oE '(^|[][ ,(|])--?[a-zA-Z][a-zA-Z0-9-]*' | sed -E 's/^[][ ,(|]//' | sort -u
}

# vorn-cli's commands, from the "Commands:" part of its help.
cli_commands() {
    help_of vorn-cli | sed -n '/^Commands:/,/^[^ ]/p' | sed -nE 's/^  ([a-z][a-z0-9-]*)( .*)?$/\1/p'
}

# The options that vorn-cli's help shows in the synopsis of one command: "get [-y] [-a] ...".
cli_command_options() {
    help_of vorn-cli | sed -nE "s/^  $1 (.*)$/\1/p" | grep -oE '\[--?[a-z][a-z-]*\]' | tr -d '[]'
}

# vorn-sim's device kinds, from its help: "--device eeprom@ADDR".
sim_device_kinds() {
    help_of vorn-sim | grep -oE -- '--device [a-z][a-z0-9-]*@' | sed 's/^--device //' | sort -u
}

# vorn-sim's --fault kinds, from its help: "--fault no-reply", "--fault reply=HH".
sim_faults() {
    help_of vorn-sim | grep -oE -- '--fault [a-z-]+=?' | sed 's/^--fault //' | sort -u
}

# The first letter that most of the words read begin with.
commonest_first_letter() {
    cut -c 1 | sort | uniq -c | sort -k1,1nr -k2 | awk 'NR == 1 { print $2 }'
}

# A man page as a reader sees it, wide and without hyphenation so that words stay whole.
render() {
    MANWIDTH=250 man --nh --nj -E UTF-8 -l "$1" 2>/dev/null | col -b
}

# One section of a rendered page: the lines from its heading to the next heading.
section() {
    awk -v name="$1" '/^[A-Z][A-Z ]*$/ { inside = ($0 == name); next } inside'
}

case $group in
tree)
    rm -rf "$prefix"
    "$CMAKE_COMMAND" --install "$BUILD_TREE" --prefix "$prefix" ||
        fail "cmake --install $BUILD_TREE --prefix $prefix"
    finish
    ;;

files)
    # vorn-i2cd's unit (one instance per board) and udev rule, where Debian's systemd and udev
    # read them for /usr.
    expected=("$DATADIR/vorn/complete-with-bash.sh"
        "lib/systemd/system/vorn-i2cd@.service" "lib/udev/rules.d/60-vorn-i2cd.rules")
    for page in "${man_pages[@]}"; do
        expected+=("$MANDIR/man${page##*.}/$page.gz")
    done
    # Every program, and its completions for bash, zsh and fish where it has bash's.
    for program in "${programs[@]}"; do
        expected+=("$(dir_of "$program")/$program")
        [ -e "$SOURCE_DIR/packaging/completion/$program" ] &&
            expected+=("$DATADIR/bash-completion/completions/$program"
                "$DATADIR/zsh/vendor-completions/_$program"
                "$DATADIR/fish/vendor_completions.d/$program.fish")
    done
    if [ "$WITH_GUI" = 1 ]; then
        expected+=(
            "$DATADIR/applications/vorn.desktop"
            "$DATADIR/icons/hicolor/32x32/apps/vorn.png"
            "$DATADIR/icons/hicolor/scalable/apps/vorn.svg"
            "$DATADIR/metainfo/example.vorn.vorn.metainfo.xml"
        )
    fi
    if [ "$WITH_PYTHON" = 1 ]; then
        expected+=("$PYTHONDIR/$PYTHON_MODULE" "$PYTHONDIR/vorn-stubs/__init__.pyi"
            "$PYTHONDIR/vorn-$PROJECT_VERSION.dist-info/METADATA"
            "$PYTHONDIR/vorn-$PROJECT_VERSION.dist-info/top_level.txt")
    fi
    # Not in a sanitizer build: such a library cannot be preloaded into ordinary programs.
    [ "$WITH_PRELOAD" = 1 ] && expected+=("$LIBDIR/vorn/libvorn-i2c.so")
    # Nothing more and nothing less: no test, benchmark, header or library but the preload one.
    installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
    wanted=$(printf '%s\n' "${expected[@]}" | sort)
    if [ "$installed" != "$wanted" ]; then
        fail "the installed files differ from the expected ones (< installed, > expected):"
        diff <(echo "$installed") <(echo "$wanted") | grep '^[<>]'
    fi

    for program in "${programs[@]}"; do
        file=$(path_of "$program")
        [ -x "$file" ] || { fail "$file is not an executable"; continue; }
        [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || fail "$file is not ELF"
        # An installed program must not look for libraries in the build tree.
        if command -v readelf >/dev/null; then
            if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -qF "$BUILD_TREE"; then
                fail "$file has a run path into the build tree"
            fi
        fi
    done
    # The preload library shows the host program nothing but the calls it takes over.
    if [ "$WITH_PRELOAD" = 1 ] && command -v nm >/dev/null; then
        # The list is the version script's (i2c/preload/exports.map).
        exports_map="$(dirname "${BASH_SOURCE[0]}")/../../i2c/preload/exports.map"
        exported=$(nm -D --defined-only "$preload" | awk '{ print $3 }' | sort | xargs)
        taken=$(sed -n '/global:/,/local:/p' "$exports_map" | grep -v 'global:\|local:' |
            tr ';' '\n' | tr -d ' ' | grep -v '^$' | sort | xargs)
        [ -n "$taken" ] && [ "$exported" = "$taken" ] ||
            fail "$preload exports more or less than the calls it takes over: $exported"
        # Its own calls never reach its interposers: no relocation of it names one of them
        # (a call the serial layer starts making belongs in the --wrap list of i2c/CMakeLists.txt).
        if command -v readelf >/dev/null; then
            inward=$(readelf -rW "$preload" | awk '/JUMP_SLOT|GLOB_DAT/ { sub(/@.*/, "", $5); print $5 }' |
                sort -u | comm -12 - <(echo "$exported" | tr ' ' '\n') | xargs)
            [ -z "$inward" ] || fail "$preload calls its own interposers: $inward"
        fi
    fi
    for file in "$share"/bash-completion/completions/* "$prefix/$MANDIR"/man*/* \
        "$share"/zsh/vendor-completions/* "$share"/fish/vendor_completions.d/* \
        "$share"/vorn/* "$share"/applications/* \
        "$share"/icons/hicolor/*/apps/* "$share"/metainfo/* "$prefix"/lib/systemd/system/* \
        "$prefix"/lib/udev/rules.d/*; do
        [ -e "$file" ] || continue
        [ -x "$file" ] && fail "$file is a data file but executable"
    done
    # The unit starts the installed daemon on the instance's port, and is told when it is ready.
    unit=$prefix/lib/systemd/system/vorn-i2cd@.service
    grep -qx "ExecStart=$sbin/vorn-i2cd --port %f" "$unit" ||
        fail "$unit does not start the installed vorn-i2cd on %f"
    grep -qx "Type=notify" "$unit" || fail "$unit is not Type=notify"
    for page in "$prefix/$MANDIR"/man*/*; do
        gzip -t "$page" 2>/dev/null || fail "$page is not gzip-compressed"
    done

    if [ "$WITH_GUI" = 1 ]; then
        png=$share/icons/hicolor/32x32/apps/vorn.png
        # PNG signature, then the IHDR chunk: width and height as 4-byte big-endian numbers.
        [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
        size=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" \
            $5*16777216+$6*65536+$7*256+$8 }')
        [ "$size" = 32x32 ] || fail "$png is $size, not 32x32"
        grep -q '<svg' "$share/icons/hicolor/scalable/apps/vorn.svg" || fail "vorn.svg is no SVG"
    fi
    finish
    ;;

programs)
    # Every program alike: -h and --help, -V and --version, help within a terminal's 80
    # columns, and a bad option refused with status 2 before anything else, without a display.
    for program in "${programs[@]}"; do
        out=$("$(path_of "$program")" --help) || fail "$program --help exits $?"
        [[ $out == "Usage: $program "* ]] || fail "$program --help does not start with its usage"
        [ "$("$(path_of "$program")" -h)" = "$out" ] || fail "$program -h is not $program --help"
        wide=$(awk 'length > 80 { print "  " length ": " $0 }' <<<"$out")
        [ -z "$wide" ] || fail "$program --help has lines wider than 80 columns:"$'\n'"$wide"
        out=$("$(path_of "$program")" --version) || fail "$program --version exits $?"
        [ "$out" = "$program $PROJECT_VERSION" ] ||
            fail "$program --version says '$out', not '$program $PROJECT_VERSION'"
        [ "$("$(path_of "$program")" -V)" = "$out" ] || fail "$program -V is not $program --version"
        err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 \
            "$(path_of "$program")" --bogus 2>&1 >/dev/null)
        status=$?
        [ "$status" -eq 2 ] || fail "$program --bogus exits $status, not 2: $err"
        [[ $err == "$program: "* ]] || fail "$program --bogus does not say what is wrong: $err"
    done
    for command in $(cli_commands); do
        wide=$("$bin/vorn-cli" "$command" --help | awk 'length > 80 { print "  " length ": " $0 }')
        [ -z "$wide" ] || fail "vorn-cli $command --help has lines wider than 80 columns:"$'\n'"$wide"
    done

    # The installed vorn-cli finds the installed vorn-sim's board and its eeprom at 0x50.
    sim_pid=
    trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wait 2>/dev/null' EXIT
    if start_vorn_sim "$bin/vorn-sim"; then
        pty=$sim_pty
        out=$(VORN_COM1=$pty timeout 30 "$bin/vorn-cli" scan --list) ||
            fail "vorn-cli scan against vorn-sim exits $?"
        [[ $out == *a0h* ]] || fail "vorn-cli scan --list did not find the eeprom: $out"
        # The installed vorn-i2c finds the installed preload library, and i2cget the board.
        if [ "$WITH_PRELOAD" = 1 ] && command -v i2cget >/dev/null; then
            out=$(VORN_COM1=$pty timeout 30 "$bin/vorn-i2c" --bus 0 i2cget -y 0 0x50 0x00 2>&1) ||
                fail "i2cget through vorn-i2c exits $?: $out"
            [ "$out" = 0xff ] || fail "i2cget through vorn-i2c read '$out', not the erased 0xff"
        fi
        if [ "$WITH_GUI" = 1 ]; then
            # The dialog on the simulator: it shows, finds the board (no box), and ends.
            out=$(VORN_COM1=$pty QT_QPA_PLATFORM=offscreen VORN_UI_QUIT_ON_SHOW=1 \
                VORN_UI_TRACE=1 timeout 30 "$bin/vorn" 2>&1 >/dev/null) ||
                fail "vorn on the simulator exits $?"
            grep -qx shown <<<"$out" || fail "vorn on the simulator did not show: $out"
            grep -q '^box' <<<"$out" && fail "vorn on the simulator put up a box: $out"
        fi
    else
        fail "vorn-sim printed no terminal path: '$sim_pty'"
    fi
    if [ "$WITH_GUI" = 1 ]; then
        # With every port pointing nowhere the dialog still shows, after its box.
        out=$(QT_QPA_PLATFORM=offscreen VORN_UI_QUIT_ON_SHOW=1 VORN_UI_TRACE=1 \
            timeout 30 "$bin/vorn" 2>&1 >/dev/null) || fail "vorn without a board exits $?"
        grep -qx shown <<<"$out" || fail "vorn without a board did not show: $out"
    fi
    finish
    ;;

desktop)
    need_gui
    entry=$share/applications/vorn.desktop
    command -v desktop-file-validate >/dev/null ||
        skip "desktop-file-validate is missing (Debian package desktop-file-utils)"
    # Hints and warnings count as well as errors.
    out=$(desktop-file-validate "$entry" 2>&1)
    [ $? -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate: $out"
    # The menu entry starts the installed program and shows the installed icon.
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    [ -x "$bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -e "$share/icons/hicolor/32x32/apps/$icon.png" ] || fail "Icon=$icon has no 32x32 icon"
    [ -e "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no SVG icon"
    finish
    ;;

metainfo)
    need_gui
    command -v appstreamcli >/dev/null || skip "appstreamcli is missing (Debian package appstream)"
    metainfo=$share/metainfo/example.vorn.vorn.metainfo.xml
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    echo "$out"
    grep -q '<id>example.vorn.vorn</id>' "$metainfo" || fail "the component id is not the file's"
    launchable=$(sed -nE 's|.*<launchable type="desktop-id">(.*)</launchable>.*|\1|p' "$metainfo")
    [ -e "$share/applications/$launchable" ] || fail "launchable $launchable is not installed"
    provided=$(sed -nE 's|.*<binary>(.*)</binary>.*|\1|p' "$metainfo" | sort | xargs)
    [ "$provided" = "$(printf '%s\n' "${programs[@]}" | sort | xargs)" ] ||
        fail "the metainfo provides '$provided', not every program: ${programs[*]}"
    grep -q "<release version=\"$PROJECT_VERSION\"" "$metainfo" ||
        fail "no release $PROJECT_VERSION in the metainfo"
    # No address the project does not have: example names resolve nowhere.
    grep -qE '<(image|url)[^>]*>[^<]*\.example[/<]' "$metainfo" &&
        fail "the metainfo gives an address that does not exist"
    grep -q '<project_license>MIT</project_license>' "$metainfo" ||
        fail "the metainfo's project licence is not MIT"
    finish
    ;;

man)
    command -v man >/dev/null || skip "man is missing (Debian package man-db)"
    for program in "${programs[@]}"; do
        page=$(page_of "$program")
        [ -n "$page" ] && [ -e "$page" ] || { fail "$program has no installed man page"; continue; }
        warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
        text=$(render "$page")
        for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
            grep -qx "$heading" <<<"$text" || fail "$program(1) has no $heading section"
        done
        grep -qE "^ +$program - " <<<"$text" || fail "$program(1) NAME is not '$program - ...'"
        # An option in roff must be written \-, or it may come out as a hyphen, not a minus.
        bare=$(zcat "$page" | grep -v '^\.\\"' | sed -E 's/^\.[A-Za-z]+//' |
            grep -nE '(^|[ ([|"])-[-a-zA-Z]')
        [ -z "$bare" ] || fail "$program(1) writes options with a bare '-': $bare"
        # SEE ALSO names every other program's page.
        see_also=$(section "SEE ALSO" <<<"$text")
        for other in "${man_pages[@]}"; do
            [ "${other%.[1-8]}" = "$program" ] && continue
            grep -qF "${other%.[1-8]}(${other##*.})" <<<"$see_also" ||
                fail "$program's SEE ALSO does not name ${other%.[1-8]}(${other##*.})"
        done
    done

    # Every option of every program, as its help names them, is in its page.
    for program in "${programs[@]}"; do
        page=$(page_of "$program")
        [ -n "$page" ] && [ -e "$page" ] || continue
        text=$(render "$page")
        for option in $(help_of "$program" | option_words); do
            grep -qF -- "$option" <<<"$text" || fail "$(basename "$page" .gz) does not mention $option"
        done
    done
    text=$(render "$man1/vorn-cli.1.gz")
    # Each section taken whole first: with pipefail, grep -q ending a pipe early would fail it
    # through the writer's SIGPIPE whenever the section is long.
    commands_part=$(section COMMANDS <<<"$text")
    for command in $(cli_commands); do
        grep -qE "^ {7}$command( |$)" <<<"$commands_part" ||
            fail "vorn-cli(1) COMMANDS does not describe $command"
    done
    # ... each in a section of its own, in the order of --help.
    described=$(grep -oE "^ {7}[a-z][a-z0-9-]*( |$)" <<<"$commands_part" | awk '{ print $1 }' |
        grep -xF -f <(cli_commands) | awk '!seen[$0]++' | xargs)
    [ "$described" = "$(cli_commands | xargs)" ] ||
        fail "vorn-cli(1) COMMANDS describes '$described', not '$(cli_commands | xargs)' in that order"
    status_part=$(section "EXIT STATUS" <<<"$text")
    for status in $("$bin/vorn-cli" --help | sed -n '/^Exit status:/,$p' |
        sed -nE 's/^  ([0-9][0-9+N]*)  .*/\1/p'); do
        grep -qE "^ {7}${status//+/\\+}( |$)" <<<"$status_part" ||
            fail "vorn-cli(1) EXIT STATUS does not describe $status"
    done
    text=$(render "$man1/vorn-sim.1.gz")
    for fault in $(sim_faults); do
        grep -qF -- "--fault $fault" <<<"$text" || fail "vorn-sim(1) does not describe --fault $fault"
    done
    kinds=$(sim_device_kinds)
    [ -n "$kinds" ] || fail "vorn-sim --help lists no device kind"
    # Each kind is a term of its own in the list under --device KIND@ADDR.
    kinds_part=$(sed -n '/^ *--device KIND@ADDR$/,/^ *--device-10bit KIND@ADDR$/p' <<<"$text")
    for kind in $kinds; do
        grep -qE "^[[:space:]]+${kind%@}([[:space:]]|\$)" <<<"$kinds_part" ||
            fail "vorn-sim(1) does not describe the device kind ${kind%@} under --device"
    done

    text=$(render "$man1/vorn-i2c.1.gz")
    for code in ENXIO EREMOTEIO ETIMEDOUT EIO EPROTO EBADMSG EINVAL ENODEV EBUSY; do
        grep -qw "$code" <<<"$text" || fail "vorn-i2c(1) does not say when the bus gives $code"
    done
    for variable in VORN_I2C_BUS VORN_I2C_PORT LD_PRELOAD; do
        grep -q "$variable" <<<"$(section ENVIRONMENT <<<"$text")" ||
            fail "vorn-i2c(1) ENVIRONMENT does not name $variable"
    done
    grep -qi 'statically linked' <<<"$text" || fail "vorn-i2c(1) does not tell its limits"

    page=$man8/vorn-i2cd.8.gz
    if [ -e "$page" ]; then
        warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
        text=$(render "$page")
        for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
            grep -qx "$heading" <<<"$text" || fail "vorn-i2cd(8) has no $heading section"
        done
        grep -qE "^ +vorn-i2cd - " <<<"$text" || fail "vorn-i2cd(8) NAME is not 'vorn-i2cd - ...'"
        status_part=$(section "EXIT STATUS" <<<"$text")
        # The statuses its help lists: "Exit status: 0 after a signal; 1 no board, ...; 2 ...".
        statuses=$("$sbin/vorn-i2cd" --help | sed -n '/^Exit status:/,$p' | tr '\n' ' ' |
            sed 's/^Exit status://' | tr ';' '\n' | awk '$1 ~ /^[0-9]+$/ { print $1 }')
        [ -n "$statuses" ] || fail "vorn-i2cd --help lists no exit status"
        for status in $statuses; do
            grep -qE "^ {7}$status( |\$)" <<<"$status_part" ||
                fail "vorn-i2cd(8) EXIT STATUS does not describe $status"
        done
        bare=$(zcat "$page" | grep -v '^\.\\"' | sed -E 's/^\.[A-Za-z]+//' |
            grep -nE '(^|[ ([|"])-[-a-zA-Z]')
        [ -z "$bare" ] || fail "vorn-i2cd(8) writes options with a bare '-': $bare"
    else
        fail "$page is not installed"
    fi

    # The pages of the programs that open ports tell how COMn is found and who may open it.
    for program in vorn-cli vorn; do
        [ -e "$man1/$program.1.gz" ] || continue
        text=$(render "$man1/$program.1.gz")
        environment_part=$(section ENVIRONMENT <<<"$text")
        for n in 1 2 3 4; do
            grep -q "VORN_COM$n" <<<"$environment_part" ||
                fail "$program(1) ENVIRONMENT does not name VORN_COM$n"
        done
        grep -q 'first four serial devices present' <<<"$text" ||
            fail "$program(1) does not tell COMn's default"
        grep -q 'kernel console' <<<"$text" || fail "$program(1) does not say consoles are left alone"
        grep -q 'set and not empty' <<<"$text" || fail "$program(1) does not tell when VORN_COMn counts"
        grep -q dialout <<<"$text" || fail "$program(1) does not name the dialout group"
    done
    finish
    ;;

completion)
    completion=/usr/share/bash-completion/bash_completion
    [ -r "$completion" ] || skip "bash-completion is missing (Debian package bash-completion)"
    # A shell of its own, with bash-completion, that loads the completions from the prefix the
    # way it loads any installed one, then completes each line of the table below.
    cases=$(mktemp)
    trap 'rm -f "$cases"' EXIT
    {
        # line (the cursor at its end) | words that must be offered ("-" : none at all)
        cat <<'EOF'
vorn-cli -|-p --port -h --help -V --version
vorn-cli --port |COM1 COM2 COM3 COM4
vorn-cli --port C|COM1 COM2 COM3 COM4
vorn-cli --port=COM|COM1 COM2 COM3 COM4
vorn-cli -p /dev/nul|/dev/null
vorn-cli scan -|--list
vorn-cli raw start |start stop reset write read-ack read-nack
vorn-cli raw start write |-
vorn-cli get -y 0x50 0x10 |b w c s i bp sp
vorn-cli set -y 0x50 0x10 0x42 |b w s i wp
vorn-cli set -y 0x50 0x10 |c cp
vorn-cli dump -y 0x50 |b w W i c cp
vorn-cli ports |-
vorn-sim --fault r|reply=
vorn-sim --temperature |-
vorn-i2c -|--port --bus -v --verbose -h --help -V --version
vorn-sim -|-h --help -V --version
vorn-i2c --port |COM1 COM2 COM3 COM4
vorn-i2c --bus |-
vorn-i2c --bus 1 pyth|python3
vorn-i2c -v --port COM1 --bus=1 ls /dev/nul|/dev/null
vorn-i2cd -|--port --bus --group -v --help --version
vorn-i2cd --port |COM1 COM2 COM3 COM4
vorn-i2cd --group roo|root
vorn-i2cd --bus |-
EOF
        # The same from the programs' help, so that a new option, command, kind or fault is not
        # forgotten; and, after a prefix, the commands and kinds it begins (the first letter most
        # of them share).
        echo "vorn-cli |$(cli_commands | xargs)"
        first=$(cli_commands | commonest_first_letter)
        echo "vorn-cli --port COM1 $first|$(cli_commands | grep "^$first" | xargs)"
        echo "vorn-cli -|$("$bin/vorn-cli" --help | sed -n '/^Options:/,/^$/p' | option_words | xargs)"
        for command in $(cli_commands); do
            options=$(cli_command_options "$command" | xargs)
            [ -n "$options" ] && echo "vorn-cli $command -|$options"
        done
        echo "vorn-i2cd -|$("$sbin/vorn-i2cd" --help | option_words | xargs)"
        echo "vorn-sim --|$(help_of vorn-sim | option_words | grep -- '^--' | xargs)"
        echo "vorn-sim --fault |$(sim_faults | xargs)"
        echo "vorn-sim --device |$(sim_device_kinds | xargs)"
        echo "vorn-sim --device-10bit |$(sim_device_kinds | xargs)"
        first=$(sim_device_kinds | commonest_first_letter)
        echo "vorn-sim --device-10bit $first|$(sim_device_kinds | grep "^$first" | xargs)"
        echo "vorn-i2c -|$(help_of vorn-i2c | option_words | xargs)"
        if [ "$WITH_GUI" = 1 ]; then
            echo "vorn -|$(help_of vorn | option_words | xargs)"
            echo "vorn --port |COM1 COM2 COM3 COM4"
            echo "vorn -p /dev/nul|/dev/null"
        fi
    } >"$cases"

    XDG_DATA_DIRS=$share:/usr/share bash --norc --noprofile -c '
        source "$1"
        compopt() { :; }   # only a real completion can set its options
        failures=0
        declare -A funcs
        for program in $3; do
            # bash-completion looks in $XDG_DATA_DIRS/bash-completion/completions.
            __load_completion "$program"
            loaded=$(complete -p "$program" 2>/dev/null)
            [[ $loaded == *" -F "* ]] || { echo "FAIL: no completion loaded for $program"; exit 1; }
            funcs[$program]=${loaded#* -F }
            funcs[$program]=${funcs[$program]%% *}
        done
        while IFS="|" read -r line want; do
            read -ra COMP_WORDS <<<"$line"
            [[ $line == *" " ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMP_LINE=$line
            COMP_POINT=${#line}
            COMPREPLY=()
            "${funcs[${COMP_WORDS[0]}]}" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" \
                "${COMP_WORDS[COMP_CWORD-1]}"
            # One candidate a line: "COM1 COM2" offered as one word is no offer of COM1.
            got=$'"'"'\n'"'"'$(printf "%s\n" "${COMPREPLY[@]}")$'"'"'\n'"'"'
            if [ "$want" = - ]; then
                [ ${#COMPREPLY[@]} -eq 0 ] ||
                    { echo "FAIL: \"$line\" offers ${COMPREPLY[*]}, expected nothing"; ((failures++)); }
                continue
            fi
            for word in $want; do
                [[ $got == *$'"'"'\n'"'"'"$word"$'"'"'\n'"'"'* ]] ||
                    { echo "FAIL: \"$line\" does not offer $word (offers: ${COMPREPLY[*]})"; ((failures++)); }
            done
        done <"$2"
        exit $((failures != 0))
    ' completion-check "$completion" "$cases" "$(cd "$share/bash-completion/completions" && ls | xargs)" ||
        fail "completions (see above)"

    # zsh and fish offer what bash offers: their completions ask bash (share/vorn).
    bash_offers() {
        XDG_DATA_DIRS=$share:/usr/share bash --norc --noprofile "$share/vorn/complete-with-bash.sh" \
            "$@" | sort | paste -sd "|"
    }
    lines=("vorn-cli sc" "vorn-cli --port=COM" "vorn-cli get -y 0x50 0x10 " "vorn-sim --fault r"
        "vorn-i2c -")
    [ "$WITH_GUI" = 1 ] && lines+=("vorn -")
    for line in "${lines[@]}"; do
        read -ra words <<<"$line"
        [[ $line == *" " ]] && words+=("")
        want=$(bash_offers "${words[@]}")
        [ -n "$want" ] || { fail "bash offers nothing for \"$line\""; continue; }
        if command -v zsh >/dev/null; then
            got=$(XDG_DATA_DIRS=$share:/usr/share zsh -f -c '
                zmodload zsh/parameter
                fpath=("$1" $fpath)
                autoload -Uz "_$2"
                compadd() { print -rl -- "${(@P)${@[-1]}}"; }
                shift
                words=("$@")
                CURRENT=$#words
                "_$1"' zsh-check "$share/zsh/vendor-completions" "${words[@]}" | sort | paste -sd "|")
            [ "$got" = "$want" ] || fail "zsh offers '$got' for \"$line\", bash '$want'"
        fi
        if command -v fish >/dev/null; then
            got=$(XDG_DATA_DIRS=$share:/usr/share fish --no-config -c '
                source $argv[1]; complete -C $argv[2]' \
                "$share/fish/vendor_completions.d/${words[0]}.fish" "$line" | cut -f1 | sort | paste -sd "|")
            [ "$got" = "$want" ] || fail "fish offers '$got' for \"$line\", bash '$want'"
        fi
    done

    # --port offers the devices the search would try, from a fixture machine: a converter and
    # its stable name, not the kernel console ttyS0 nor the UART-less ttyS1.
    root=$(mktemp -d)
    trap 'rm -f "$cases"; rm -rf "$root"' EXIT
    mkdir -p "$root"/sys/class/tty/{ttyS0,ttyS1,ttyUSB0,tty0} "$root/proc" "$root/dev/serial/by-id"
    touch "$root"/sys/class/tty/{ttyS0,ttyS1,ttyUSB0}/device "$root"/dev/{ttyS0,ttyS1,ttyUSB0,tty0}
    echo 4 >"$root/sys/class/tty/ttyS0/type"
    echo 0 >"$root/sys/class/tty/ttyS1/type"
    echo "ttyS0                -W- (EC  p a)    4:64" >"$root/proc/consoles"
    ln -s ../../ttyUSB0 "$root/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"
    ln -s ../../ttyS0 "$root/dev/serial/by-id/pci-console-port0"
    offered=$(VORN_SYSTEM_ROOT=$root bash --norc --noprofile -c 'source "$1"; _vorn_cli_devices' \
        devices "$share/bash-completion/completions/vorn-cli" | sed "s|^$root||" | sort | xargs)
    [ "$offered" = "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0 /dev/ttyUSB0" ] ||
        fail "--port offers '$offered', not only the converter"
    finish
    ;;

python)
    need_python
    # Below /usr/local (cmake --install's default prefix) the module lands where Debian's python3
    # looks without being told.
    "$PYTHON3" -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "/usr/local/$PYTHONDIR" ||
        fail "$PYTHON3 does not look in /usr/local/$PYTHONDIR"
    module=$prefix/$PYTHONDIR/$PYTHON_MODULE
    [ -x "$module" ] && fail "$module is executable"
    if command -v readelf >/dev/null && readelf -d "$module" | grep -E 'R(UN)?PATH' | grep -qF "$BUILD_TREE"; then
        fail "$module has a run path into the build tree"
    fi
    # The installed module, on the installed simulator: its docs, a search and a register read.
    sim_pid=
    trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wait 2>/dev/null' EXIT
    if start_vorn_sim "$bin/vorn-sim" --temperature 21.5; then
        out=$(cd / && VORN_COM2=$sim_pty PYTHONPATH=$prefix/$PYTHONDIR timeout 30 "$PYTHON3" -c '
import pydoc, vorn
print(vorn.__file__)
print(vorn.__version__)
assert "read_byte_data(i2c_addr, register, force=None)" in pydoc.render_doc(vorn.SMBus)
with vorn.SMBus(vorn.SEARCH) as bus:
    print(bus.port, hex(bus.read_word_data(0x48, 0)))
') || fail "the installed module against the installed vorn-sim: $out"
        [ "$out" = "$module"$'\n'"$PROJECT_VERSION"$'\n'"COM2 0x8015" ] ||
            fail "the installed module said: $out"
    else
        fail "vorn-sim printed no terminal path: '$sim_pty'"
    fi
    grep -q '^class SMBus:' "$prefix/$PYTHONDIR/vorn-stubs/__init__.pyi" ||
        fail "the stubs (vorn-stubs) have no SMBus"
    finish
    ;;

*)
    echo "unknown group '$group'" >&2
    exit 2
    ;;
esac
