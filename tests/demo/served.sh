#!/usr/bin/env bash
# served.sh FOLIO PACKED_BOOK WORK SCRIPT CASE: serves the packed book's content with
# `folio serve`, points a copy of the book's catalogue at it and plays SCRIPT.
#   ok               the book's scene is fetched over HTTP
#   server_stopped   the server is gone before the run: the run fails naming the connection
#   corrupt_package  a package's bytes are changed: the run fails naming the hash mismatch
set -euo pipefail
folio=$1 source=$2 work=$3 script=$4 case=$5
rm -rf "$work"
mkdir -p "$work"
book=$work/book
cp -r "$source" "$book"
: >"$work/serve.log" # read below before the server may have written to it
"$folio" serve "$book/content" --port 0 >"$work/serve.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
url=
for _ in $(seq 100); do
    url=$(sed -n 's/^serving .* at \(http:\/\/[^ ]*\).*$/\1/p' "$work/serve.log")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || { echo "folio serve printed no address"; cat "$work/serve.log"; exit 1; }
catalog=${url%/}/catalog.json
sed -i "s|\"catalog\": \"content/catalog.json\"|\"catalog\": \"$catalog\"|" "$book/book.json"
grep -qF "$catalog" "$book/book.json" || { echo "the catalogue was not rewritten"; exit 1; }

case $case in
ok) ;;
server_stopped)
    kill "$server"
    wait "$server" 2>/dev/null || true
    ;;
corrupt_package)
    package=$(ls "$book"/content/MainScene-*.tar.gz)
    printf 'not the packed bytes' | dd of="$package" bs=1 seek=100 conv=notrunc status=none
    ;;
*)
    echo "unknown case $case"
    exit 2
    ;;
esac

status=0
"$folio" run "$book" --script "$script" --cache "$work/cache" --trace remote >"$work/run.log" 2>&1 ||
    status=$?
cat "$work/run.log"
expect() { grep -qF "$1" "$work/run.log" || { echo "missing in the run's output: $1"; exit 1; }; }
case $case in
ok)
    [ "$status" -eq 0 ] || { echo "the served run exited $status"; exit 1; }
    expect "remote fetching the catalogue $catalog"
    expect "remote load MainScene succeeded"
    ;;
server_stopped)
    [ "$status" -eq 1 ] || { echo "the run without a server exited $status, not 1"; exit 1; }
    expect "folio: remote: locating MainScene failed: cannot get the catalogue $catalog"
    expect "Couldn't connect to server"
    ;;
corrupt_package)
    [ "$status" -eq 1 ] || { echo "the run with a corrupt package exited $status, not 1"; exit 1; }
    expect "folio: remote: loading MainScene failed"
    expect "sha256 mismatch"
    ;;
esac
echo "$case: as expected"
