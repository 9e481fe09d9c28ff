#!/usr/bin/env bash
# Packs the remote page's content, serves it from `folio serve` on loopback (beside a tampered and
# a cut copy of its package), and runs content_check.mjs against the wasm runtime.
#   content_from_server.sh FOLIO RUNTIME.js BOOK WORK
set -euo pipefail
folio=$1 runtime=$2 book=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/root"
"$folio" keygen --out "$work/content" >/dev/null
"$folio" keygen --out "$work/other" >/dev/null
"$folio" pack "$book/content-src" --out "$work/root/good" --sign "$work/content.key" >/dev/null
cp -r "$work/root/good" "$work/root/tampered"
cp -r "$work/root/good" "$work/root/truncated"
package=$(cd "$work/root/good" && ls MainScene-*.tar.gz)
size=$(stat -c %s "$work/root/good/$package")
printf 'X' | dd of="$work/root/tampered/$package" bs=1 seek=$((size / 2)) conv=notrunc status=none
truncate -s $((size / 2)) "$work/root/truncated/$package"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$folio" serve "$work/root" --port "$port" >"$work/serve.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
node "$here/content_check.mjs" "$runtime" "$book" "http://127.0.0.1:$port" \
  "$work/content.pub" "$work/other.pub" "$server"
