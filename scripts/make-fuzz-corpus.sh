#!/usr/bin/env bash
# Makes the seed corpus of the fuzz targets with zarqenta-brand:
#   make-fuzz-corpus.sh BUILD_FOLDER CORPUS_FOLDER
# writes CORPUS_FOLDER/branded_file/ (a few whole branded files made from the sample document)
# and CORPUS_FOLDER/settings_block/ (the settings block cut out of each of them), the same
# whole files as CORPUS_FOLDER/listing/, and a few proxy requests as CORPUS_FOLDER/proxy_request/. The encrypted
# documents the fuzz target is to open are written by fuzz_seed_brand, the tool's build with
# the target's stand-in key derivation (tests/fuzz/fast_key_cryptography.h); one more, written
# by the tool itself, has a key the stand-in never makes (a wrong password).
set -euo pipefail
build=${1:?usage: make-fuzz-corpus.sh BUILD_FOLDER CORPUS_FOLDER}
corpus=${2:?usage: make-fuzz-corpus.sh BUILD_FOLDER CORPUS_FOLDER}
brand=$build/tools/brand/zarqenta-brand
seed_brand=$build/tests/fuzz/fuzz_seed_brand
sample=$build/samples/sample.pdf
for f in "$brand" "$seed_brand" "$sample"; do
  [ -e "$f" ] || { echo "make-fuzz-corpus.sh: $f is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=$corpus/branded_file
blocks=$corpus/settings_block
rm -rf "$files" "$blocks"
mkdir -p "$files" "$blocks"

# A small stand-in for the viewer image keeps the seeds short; the reader never looks at it, the
# tool only at its format note (src/base/format_version.h), which a small program is given here.
printf '\011\000\000\000\004\000\000\000\001\000\000\000Zarqenta\000\000\000\000\004\000\000\000' \
  >"$work/note"
objcopy --add-section .note.zarqenta="$work/note" --set-section-flags .note.zarqenta=alloc,readonly \
  "$(type -P true)" "$work/viewer"
printf '%%PDF-1.4\n%%%%EOF\r\n' >"$work/tiny.pdf"
printf 'not a PDF at all\n' >"$work/other.bin"
printf 'letmein\n' >"$work/password"

# The tiny documents are no whole PDF: the tool is told to brand them all the same.
b() { "$brand" build --viewer "$work/viewer" --allow-damaged-document "$@"; }
b --document "$sample" --output "$files/plain"
b --document "$sample" --output "$files/full" --caption "Sample, all options" \
  --password-file "$work/password" --legacy-password --splash "https://example.org/splash.html" \
  --splash-size 640x480 --scrollbars both --exit-url "https://example.org/bye" \
  --working-name "sample copy.pdf"
b --document "$work/tiny.pdf" --output "$files/typed" --scrollbars right \
  --set "opened=date:45292.75" --set "splashscreen=int16:-1" --set "rightscroll=text:1" \
  --set "formcaption=text:Grüße – 文書 😀" --set "extra=bool:true"
b --document "$work/tiny.pdf" --output "$files/region-outside" \
  --set "fileposition=int32:2000000" --set "filesize=int32:-1"
b --document "$work/other.bin" --output "$files/not-pdf" --not-pdf --scrollbars bottom
mkdir -p "$work/page/pictures"
printf '<p>Welcome <img src="pictures/mark.svg">\n' >"$work/page/welcome.html"
printf '<svg xmlns="http://www.w3.org/2000/svg"/>\n' >"$work/page/pictures/mark.svg"
b --document "$work/tiny.pdf" --output "$files/embedded-page" --splash-page "$work/page/welcome.html" \
  --splash-assets "$work/page" --expires 2999-12-31

# Signed, encrypted, both: the signature over the digests of the viewer, the document and the
# page; the document in one chunk and in two (64 KiB and one byte).
"$brand" keygen --output "$work/key" --quiet
b --document "$work/tiny.pdf" --output "$files/signed-page" --splash-page "$work/page/welcome.html" \
  --sign "$work/key"
b --document "$work/tiny.pdf" --output "$files/encrypted-other-key" --password-file "$work/password"
{ cat "$work/tiny.pdf"; head -c $((65537 - $(stat -c %s "$work/tiny.pdf"))) /dev/zero; } \
  >"$work/two-chunks.pdf"
"$seed_brand" "$work/viewer" "$sample" "$files/encrypted"
"$seed_brand" "$work/viewer" "$work/tiny.pdf" "$files/encrypted-signed" "$work/key"
"$seed_brand" "$work/viewer" "$work/two-chunks.pdf" "$files/encrypted-two-chunks"
# The same with a byte of its second chunk changed: the first opens, the second does not.
position=$("$brand" inspect "$files/encrypted-two-chunks" | sed -n 's/^document\tposition=\([0-9]*\).*/\1/p')
cp "$files/encrypted-two-chunks" "$files/encrypted-damaged-chunk"
printf '\377' | dd of="$files/encrypted-damaged-chunk" bs=1 seek=$((position - 1 + 65536 + 17 + 100)) \
  conv=notrunc status=none

# The settings block of each: the N elements of the serialized byte array that the trailing
# position points at (1-based P; N in the four bytes after the type code and dimension count).
int32_at() { od --endian=little -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }
for f in "$files"/*; do
  size=$(stat -c %s "$f")
  p=$(int32_at "$f" $((size - 4)))
  n=$(int32_at "$f" $((p - 1 + 4)))
  tail -c +$((p + 12)) "$f" | head -c "$n" >"$blocks/$(basename "$f")"
done
# The listing target reads the same whole files.
rm -rf "$corpus/listing"
cp -r "$files" "$corpus/listing"
# The publishers' keys a reader has seen: one file as the viewer writes it.
rm -rf "$corpus/publisher_keys"
mkdir -p "$corpus/publisher_keys"
printf 'zarqenta publishers 1\nkey %s\nname 416e6e75616c\nname 5072696365\nkey %s\nname 41\n' \
  "$(printf 'ab%.0s' $(seq 32))" "$(printf '01%.0s' $(seq 32))" >"$corpus/publisher_keys/two"
# The proxy's requests: a tunnel, a plain request with a body, and the forms it refuses.
requests=$corpus/proxy_request
rm -rf "$requests"
mkdir -p "$requests"
printf 'CONNECT example.org:443 HTTP/1.1\r\nHost: example.org:443\r\n\r\n' >"$requests/tunnel"
printf 'CONNECT [2001:db8::1]:443 HTTP/1.1\r\n\r\n' >"$requests/tunnel-v6"
printf 'POST http://example.org:8080/a?b=c HTTP/1.1\r\nHost: x\r\nProxy-Connection: keep-alive\r\nContent-Length: 2\r\n\r\nhi' \
  >"$requests/plain"
printf 'GET http://127.0.0.1/ HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n' >"$requests/chunked"
echo "seed corpus: $(ls "$files" | wc -l) branded files, $(ls "$blocks" | wc -l) settings blocks in $corpus"
