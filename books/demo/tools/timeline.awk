# Turns the trace of a demo run (`folio run --trace log,events,input,objects`) into a timeline a
# reader follows without knowing the code: covers, download, pages, presses, narration, turns.
# Lines it has no words for are left out; failed checks are always shown.

function say(text) { printf "  %7.2f s   %s\n", $1, text }

function last(path,    n, parts) { n = split(path, parts, "/"); return parts[n] }

function rest(from,    s, i) {
    s = $from
    for (i = from + 1; i <= NF; i++) s = s " " $i
    return s
}

function unquote(s) { sub(/^"/, "", s); sub(/"$/, "", s); return s }

function spread(page,    n) {
    n = substr(page, 5) + 0
    return "spread " n " (pages " (4 + 2 * n) "-" (5 + 2 * n) ", \"" title[n] "\")"
}

function button(name) { sub(/Button$/, "", name); return tolower(name) }

BEGIN {
    title[1] = "The Shore"; title[2] = "The Mill by the Sea"; title[3] = "The Keeper's Album"
    cover["LighthouseCover"] = "The Lighthouse Keeper"; cover["GardenCover"] = "The Clockwork Garden"
    tapName["HelperToggle"] = "the helper toggle (button labels)"
    tapName["ScreenOnly"] = "mode: on-screen buttons only (kept for later)"
    tapName["PrintedToo"] = "mode: printed and on-screen buttons"
    tapName["Grow"] = "\"crab: bigger / smaller\" -> the crab changes size"
    tapName["KeeperTap"] = "the keeper's portrait"
    tapName["ShipTap"] = "the ship picture"
    tapName["Watch"] = "\"watch the film\""
    tapName["Close"] = "close the film"
    tapName["Next"] = "page player: next"
    tapName["Back"] = "back"
    tapName["ShowButtons"] = "the eye button"
    tapName["Home"] = "\"back to the covers\" (in two seconds)"
    tapName["About"] = "\"about\""
    tapName["QuickStart"] = "\"quick start\""
    tapName["Exit"] = "\"exit\""
    picture["KeeperPicture"] = "keeper's portrait"; picture["ShipPicture"] = "ship picture"
    lastTenth = -1
    opened = -1
}

# Reports made as a scene starts (targets not yet in view, the page player's first spread) are
# part of opening it, not of the tour.
function opening() { return $1 - opened < 0.05 }

/: expected / { print "  CHECK FAILED  " $0; next }

$3 == "input" && $4 == "tap" {
    n = last($5)
    if ($5 ~ /^\/UI\/ScreenButtons\//) say("tap: the on-screen twin of the " tolower(n) " button")
    else if (n == "VirtualSwitch") {
        switchOn = !switchOn
        say("tap: the printed-buttons switch, now " (switchOn ? "on: each button's own mode" : "off: on-screen only"))
    }
    else say("tap: " (n in tapName ? tapName[n] : n))
    next
}
$3 == "input" && $4 == "click" { say("click on the " tolower(last($5)) " model"); next }
$3 == "input" && $4 == "reach" { say("network reachability: " $5); next }

$3 == "object" && $4 == "created" {
    if ($5 == "/Pages" || $5 == "/GardenPage" || $5 == "/Covers") opened = $1
    if ($5 == "/Pages") say("== the book scene opens: MainScene (downloaded) ==")
    else if ($5 == "/GardenPage") say("== the garden book opens: GardenScene (downloaded) ==")
    else if ($5 == "/Covers" && $1 + 0 > 0) say("== back at the covers ==")
    else if ($5 == "/Covers") say("== the start scene: two covers on the table ==")
    else if ($5 ~ /CoverModel$/) say("its cover model appears over the cover")
    else if ($5 ~ /\/LighthouseModel$/) say("the lighthouse model rises over the page")
    else if ($5 ~ /\/Clockwork$/) say("the clockwork model appears over the page")
    next
}

$3 == "event" {
    path = $4; what = $5
    if (what == "TargetEventRelay.OnTargetFound") {
        n = last(path)
        switchOn = 0
        if (n in cover) say("camera sees the cover of \"" cover[n] "\"")
        else if (n ~ /^Page[0-9]$/) say("camera sees " spread(n))
        else if (n == "GardenPage") say("camera sees the garden page")
    } else if (what == "TargetEventRelay.OnTargetLost" && !opening()) {
        n = last(path)
        switchOn = 0
        if (n ~ /^Page[0-9]$/) say("camera leaves " spread(n))
        else if (n == "GardenPage") say("camera leaves the garden page")
    } else if (what == "StartSelectionBook.OnStartLoadAddressScene" || what == "StartSelectionBookName.OnStartLoadAddressScene") {
        say("book chosen: its content is fetched from the content server")
    } else if (what == "StartSceneAddressLoader.onInfoUpdate") {
        say("loader: " unquote(rest(6)))
    } else if (what == "StartSceneAddressLoader.onProgress") {
        tenth = int($6 * 10 + 1e-6)
        if (tenth != lastTenth) say(sprintf("download %3d%%", int($6 * 100 + 0.5)))
        lastTenth = tenth
    } else if (what == "StartSceneAddressLoader.onSuccess") {
        say("download complete: the book scene is activated")
    } else if (what == "StartSceneAddressLoader.onFaliedDownload") {
        say("no download possible: offline and never loaded")
    } else if (what == "StartSceneAddressLoader.onFalied") {
        say("download failed")
    } else if (what == "VirtualButton.OnClick") {
        say("a finger covers the printed " button(last(path)) " button")
    } else if (what == "ViewVirtualButton.OnEvent") {
        split(path, p, "/")
        say("the " button(p[4]) " button lights up and plays its sound")
    } else if (what == "ImageClicker.OnClick") {
        say("the " picture[last(path)] " grows in front of the camera and narrates")
    } else if (what == "ImageClicker.OnFinishAudio") {
        say("the " picture[last(path)] " is back on its page")
    } else if (what == "PagePlayer.OnIndexPageEvent") {
        pages = "spread " ($6 + 1) " (pages " (6 + 2 * $6) "-" (7 + 2 * $6) ")"
        say(opening() ? "the page player opens at " pages : "page turn on screen: " pages)
    } else if (what == "VideoPlayerEvent.OnLoadVideoEvent") {
        say("the storm video is ready and plays with its sound")
    } else if (what == "CanvasVideoPlayerEvent.OnLoadVideoEvent") {
        say("the film is ready and plays on screen")
    } else if (what == "Button3DClick.OnClick") {
        say("the " tolower(last(path)) " cries")
    } else if (what == "DoubleButton.OnClickStateB") {
        say("the on-screen button twins are hidden")
    } else if (what == "DoubleButton.OnClickStateA") {
        say("the on-screen button twins are shown again")
    } else if (what == "Toggle.onValueChanged" && path == "/UI/HelperToggle" && $6 == "true") {
        say("the printed buttons' labels show")
    }
    next
}

$3 == "log" {
    line = rest(4)
    if (line ~ /Button$/) say("press reported: " button(line))
    else if (line == "Exit App") say("exit: the app quits")
    else say("log: " line)
    next
}
