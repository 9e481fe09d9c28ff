#!/usr/bin/env bash
# shared_cache.sh FOLIO BOOK_SOURCE SCRIPT WORK: two and three `folio run` processes share one
# content cache while `folio serve` hands out a throttled package, in rounds, some with the first
# reader killed part-way. Every reader must get the scene, and the cache must end holding one
# package that hashes to its name, with no partial file or temporary folder left behind.
set -euo pipefail
folio=$1 source=$2 script=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
book=$work/book
cp -r "$source" "$book"
# Incompressible, so the transfer lasts long enough at the throttle for the readers to overlap.
head -c $((2 << 20)) /dev/urandom >"$book/content-src/MainScene/pad.bin"
"$folio" pack "$book/content-src" --out "$book/content" --version 1 >/dev/null
: >"$work/serve.log" # read below before the server may have written to it
"$folio" serve "$book/content" --port 0 >"$work/serve.log" 2>&1 &
server=$!
readers=()
cleanup() {
    for pid in "${readers[@]}" "$server"; do kill -9 "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
url=
for _ in $(seq 100); do
    url=$(sed -n 's/^serving .* at \(http:\/\/[^ ]*\).*$/\1/p' "$work/serve.log")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || { echo "folio serve printed no address"; cat "$work/serve.log"; exit 1; }
sed -i "s|\"catalog\": \"content/catalog.json\"|\"catalog\": \"${url%/}/catalog.json\"|" "$book/book.json"
sha=$(sed -n 's/.*"sha256": *"\([0-9a-f]\{64\}\)".*/\1/p' "$book/content/catalog.json")
[ -n "$sha" ] || { echo "no sha256 in the packed catalogue"; exit 1; }

size=$(sed -n 's/.*"size": *\([0-9]*\).*/\1/p' "$book/content/catalog.json")
waited=0 resumed=0 cut_at=0
# round NAME READERS KILL_FIRST
round() {
    local name=$1 count=$2 kill_first=$3 cache=$work/cache-$1 status i
    readers=()
    for ((i = 0; i < count; i++)); do
        "$folio" run "$book" --script "$script" --dt 0.1 --cache "$cache" --trace remote \
            --throttle 2000000 >"$work/$name-$i.log" 2>&1 &
        readers+=($!)
        if [ "$i" -eq 0 ] && [ "$kill_first" = kill ]; then
            # Killed once part of the package is on disk, holding the package's lock.
            for _ in $(seq 500); do
                [ "$(stat -c %s "$cache/partial/$sha.part" 2>/dev/null || echo 0)" -gt 100000 ] && break
                sleep 0.02
            done
            kill -9 "${readers[0]}"
            wait "${readers[0]}" 2>/dev/null || true
            cut_at=$(stat -c %s "$cache/partial/$sha.part" 2>/dev/null || echo 0)
        else
            sleep 0.15
        fi
    done
    for ((i = 0; i < count; i++)); do
        [ "$i" -eq 0 ] && [ "$kill_first" = kill ] && continue
        status=0
        wait "${readers[$i]}" || status=$?
        if [ "$status" -ne 0 ] || ! grep -qF "remote load MainScene succeeded" "$work/$name-$i.log"; then
            echo "round $name: reader $i exited $status without the scene"
            cat "$work/$name-$i.log"
            exit 1
        fi
        if grep -qF "waiting for another process loading MainScene" "$work/$name-$i.log"; then
            waited=$((waited + 1))
        fi
    done
    readers=()
    local kept
    kept=$(sha256sum "$cache/packages/$sha.pkg" | cut -d' ' -f1)
    [ "$kept" = "$sha" ] || { echo "round $name: the cached package hashes to $kept"; exit 1; }
    [ "$(ls "$cache/packages" | grep -c '\.pkg$')" -eq 1 ] || { echo "round $name: more packages"; ls -la "$cache/packages"; exit 1; }
    if [ -n "$(ls -A "$cache/partial" 2>/dev/null)" ]; then
        echo "round $name: partial files left"; ls -la "$cache/partial"; exit 1
    fi
    if [ -n "$(find "$cache/unpacked" -maxdepth 1 -name '.tmp-*')" ]; then
        echo "round $name: temporary folders left"; ls -la "$cache/unpacked"; exit 1
    fi
    # On a busy machine the kill may come after the whole package arrived: nothing to resume.
    if [ "$kill_first" = kill ] && [ "$cut_at" -gt 0 ] && [ "$cut_at" -lt "$size" ]; then
        grep -qF "resuming MainScene at byte $cut_at" "$work/$name"-*.log ||
            { echo "round $name: no reader took over the partial file cut at $cut_at bytes"; exit 1; }
        resumed=$((resumed + 1))
    fi
    echo "round $name: $count readers, one verified package"
}

round two-a 2 no
round two-b 2 no
round three-a 3 no
round three-b 3 no
round killed-two 3 kill
round killed-three 4 kill
round killed-again 3 kill
[ "$waited" -gt 0 ] || { echo "no reader ever waited for another: the rounds did not overlap"; exit 1; }
[ "$resumed" -gt 0 ] || { echo "no killed reader left a partial file to take over"; exit 1; }
echo "readers that waited for another's lock: $waited; partial files taken over: $resumed"
