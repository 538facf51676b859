# A private CUPS scheduler for the printing tests, sourced by with-services
# with $build set. Everything it uses lives under "$build/cups": its own
# configuration, spool, cache, state and logs, a port of its own on
# 127.0.0.1, and a queue whose device is a file in the build tree, so that
# every job comes out as a PDF that the tests can read. The machine's own
# scheduler and /etc/cups are never touched.
#
# For the tests it exports CUPS_SERVER (the scheduler), PV_CUPS_QUEUE (the A4
# queue, the default printer) and PV_CUPS_OUTPUT (the file the queue writes),
# and likewise PV_CUPS_DUPLEX_QUEUE and PV_CUPS_DUPLEX_OUTPUT for a second
# queue that prints on both sides by default. Finished jobs stay in the
# scheduler's history, so that tests can read what reached each job. When the scheduler
# cannot start it says why in PV_CUPS_SKIP and leaves the others unset.

# A PPD of the test queues: $1 the model's name, $2 the default of Duplex.
pv_cups_ppd() {
    cat <<PPD
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PVTEST.PPD"
*Manufacturer: "Pagivex"
*Product: "($1)"
*ModelName: "$1"
*ShortNickName: "$1"
*NickName: "$1"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsManualCopies: True
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595.28 841.89]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595.28 841.89]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577.28 823.89"
*ImageableArea Letter/US Letter: "18 18 594 774"
*ImageableArea A5/A5: "18 18 402 577"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595.28 841.89"
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A5/A5: "420 595"
*OpenUI *InputSlot/Paper Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Upper
*InputSlot Upper/Upper Tray: "<</MediaPosition 0>>setpagedevice"
*InputSlot Lower/Lower Tray: "<</MediaPosition 1>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *Duplex/Two-Sided: PickOne
*OrderDependency: 20 AnySetup *Duplex
*DefaultDuplex: $2
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 600dpi
*Resolution 600dpi/600 DPI: "<</HWResolution[600 600]>>setpagedevice"
*CloseUI: *Resolution
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
PPD
}

pv_cups_start() {
    local root
    root="$(cd "$build" && pwd)/cups" || { pv_cups_why="no build folder $build"; return 1; }
    local queue="pagivex-a4"
    local duplex="pagivex-duplex"
    if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null; then
        pv_cups_why="cupsd or lpadmin is not installed"
        return 1
    fi
    # A scheduler left over from an interrupted run of this build goes first.
    if [ -f "$root/cupsd.pid" ]; then
        kill "$(cat "$root/cupsd.pid")" 2>/dev/null
        sleep 0.2
    fi
    rm -rf "$root"
    mkdir -p "$root"/{conf/ppd,conf/ssl,spool/tmp,cache,state/certs,log,out}
    # Filters run as the scheduler's unprivileged user and write the output.
    chmod 0777 "$root/out" "$root/spool/tmp"

    local port=""
    if command -v python3 >/dev/null; then
        port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null)"
    fi
    local candidate
    for candidate in $(shuf -i 20000-60000 -n 20 2>/dev/null); do
        [ -n "$port" ] && break
        # Nothing answers there: take it.
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port="$candidate"; fi
    done
    if [ -z "$port" ]; then
        pv_cups_why="no free port on 127.0.0.1"
        return 1
    fi

    cat >"$root/conf/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel warn
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
MaxJobs 0
PreserveJobHistory Yes
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Location /admin>
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow from 127.0.0.1
  </Limit>
</Policy>
CONF
    cat >"$root/conf/cups-files.conf" <<CONF
ServerRoot $root/conf
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
FileDevice Yes
Sandboxing Relaxed
SystemGroup root
CONF
    # PDF printers with A4 as their default paper, two paper sources and
    # two-sided printing. The PDF filter makes the copies itself (manual
    # copies), so they show as repeated pages, and fits a landscape page onto
    # the portrait sheet; its output is the file. The duplex queue prints on
    # both sides unless told otherwise.
    pv_cups_ppd "Pagivex Test PDF" None >"$root/pagivex-a4.ppd"
    pv_cups_ppd "Pagivex Test Duplex PDF" DuplexNoTumble >"$root/pagivex-duplex.ppd"

    cupsd -f -c "$root/conf/cupsd.conf" -s "$root/conf/cups-files.conf" >"$root/log/cupsd.out" 2>&1 &
    local pid=$!
    echo "$pid" >"$root/cupsd.pid"
    cleanup+=("kill $pid 2>/dev/null; wait $pid 2>/dev/null")

    local server="127.0.0.1:$port"
    local tries=0
    until lpstat -h "$server" -r 2>/dev/null | grep -q 'scheduler is running'; do
        tries=$((tries + 1))
        if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -gt 100 ]; then
            pv_cups_why="cupsd did not start: $(tail -n 3 "$root/log/cupsd.out" "$root/log/error_log" 2>/dev/null | tr '\n' ' ')"
            return 1
        fi
        sleep 0.1
    done

    if ! lpadmin -h "$server" -p "$queue" -E -v "file://$root/out/$queue.pdf" -P "$root/pagivex-a4.ppd" \
        -o printer-error-policy=abort-job 2>"$root/log/lpadmin.out" ||
        ! lpadmin -h "$server" -p "$duplex" -E -v "file://$root/out/$duplex.pdf" -P "$root/pagivex-duplex.ppd" \
            -o printer-error-policy=abort-job 2>>"$root/log/lpadmin.out" ||
        ! lpadmin -h "$server" -d "$queue" 2>>"$root/log/lpadmin.out"; then
        pv_cups_why="the test queue could not be added: $(cat "$root/log/lpadmin.out")"
        return 1
    fi

    export CUPS_SERVER="$server"
    export PV_CUPS_QUEUE="$queue"
    export PV_CUPS_OUTPUT="$root/out/$queue.pdf"
    export PV_CUPS_DUPLEX_QUEUE="$duplex"
    export PV_CUPS_DUPLEX_OUTPUT="$root/out/$duplex.pdf"
    export PV_CUPS_LOG="$root/log/error_log"
    unset PV_CUPS_SKIP
    return 0
}

if ! pv_cups_start; then
    echo "cups: the private scheduler is not running: $pv_cups_why" >&2
    export PV_CUPS_SKIP="$pv_cups_why"
fi
