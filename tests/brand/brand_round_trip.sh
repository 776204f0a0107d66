#!/usr/bin/env bash
# zarqenta-brand.exe under Wine against the Linux zarqenta-brand, for the same inputs:
#   brand_round_trip.sh WINDOWS_TOOL WINE_RUN WINE_PREFIX LINUX_BUILD [WINDOWS_SAMPLE]
# The Windows tool takes Windows paths (Z:\... for this system's files). It has no libsodium, so
# it writes no digests (the Linux tool always does) and refuses encryption, signatures, keygen
# and inspect --verify. What it writes must be the Linux file without its digests: the same
# bytes up to the settings (viewer image, document, carried page) and the same settings but the
# digest entries. Both tools list the Windows file alike; the Windows tool lists the Linux file
# as the Linux tool does, its digests and signature as not checked. Mistakes are refused alike.
# The Linux tool and the Linux viewer read what the Windows tool wrote, and the Linux
# thumbnailer renders its first page: the file opens on Linux. Fails when the Linux build is
# missing or incomplete: the comparison is the point of the test.
set -euo pipefail
win_tool=$1
wine_run=$2
prefix=$3
linux=$4
windows_sample=${5:-}

compare="python3 $(dirname "$0")/listing_compare.py"
lin_tool=$linux/tools/brand/zarqenta-brand
viewer=$linux/src/platform/zarqenta
thumbnail=$linux/src/platform/zarqenta-thumbnail
sample=$linux/samples/sample.pdf
for needed in "$lin_tool" "$viewer" "$sample"; do
  if [ ! -e "$needed" ]; then
    echo "brand_round_trip: $needed is missing: build the default preset first" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0      # cases with a failed check
case_ok=true  # the current case's checks so far
fail() {
  echo "FAILED: $*" >&2
  case_ok=false
}
end_case() {
  $case_ok || failed=$((failed + 1))
  case_ok=true
}

# This system's path as Wine's Windows programs reach it: drive Z: is the root folder.
winpath() {
  local p=${1//\//\\}
  printf 'Z:%s' "$p"
}
# Runs a tool with the arguments; @PATH@ before an argument marks a path, given to the Windows
# tool as a Windows path. Leaves status, stdout and stderr in $work/<side>.{status,out,err}.
run() {
  local side=$1
  shift
  local args=() a path=false
  for a in "$@"; do
    if [ "$a" = @PATH@ ]; then
      path=true
      continue
    fi
    if $path && [ "$side" = win ]; then a=$(winpath "$a"); fi
    path=false
    args+=("$a")
  done
  local status=0
  if [ "$side" = win ]; then
    "$wine_run" "$prefix" "$win_tool" "${args[@]}" <"$work/stdin" >"$work/win.out" 2>"$work/win.err" ||
      status=$?
  else
    "$lin_tool" "${args[@]}" <"$work/stdin" >"$work/lin.out" 2>"$work/lin.err" || status=$?
  fi
  echo "$status" >"$work/$side.status"
}
# The summary line with the output's path and its length (the digests' entries) taken out.
summary() { sed -e 's|^wrote .*: [0-9][0-9]* bytes, |wrote OUT: |' "$work/$1.out"; }
# The one warning the Windows tool gives for every build, and its standard error without it.
no_digests_warning='zarqenta-brand: warning: this Windows build has no libsodium, so the file carries no digests of its parts: viewers read it as a file from before digests, and nothing tells them whether it was changed; brand on Linux for digests'
win_err_but_warning() { grep -v -x -F "$no_digests_warning" "$work/win.err" || true; }
# A text listing without its digests and signature lines.
unprotected_text() { grep -v -e '^digests	' -e '^signature	' "$1" || true; }

# The inputs: a document whose name lies outside the Basic Multilingual Plane, a splash page
# with assets in folders, a password file.
in=$work/in
mkdir -p "$in/page/img" "$in/page/css" "$work/lin" "$work/win"
doc="$in/Le manuel été 𝒟.pdf"
cp "$sample" "$doc"
printf '<html><img src="img/logo.svg"><link href="css/s.css"></html>\n' >"$in/page/index.html"
printf '<svg xmlns="http://www.w3.org/2000/svg"/>\n' >"$in/page/img/logo.svg"
printf 'body { margin: 0 }\n' >"$in/page/css/s.css"
printf 's3cret word\r\n' >"$in/password"
printf 'from the pipe\n' >"$in/piped"
: >"$work/stdin"

# Each case: a name, then the build's options after --viewer, --document and --output.
cases=(
  "plain|"
  "everything|--caption|Le manuel 📄|--splash-size|640x480|--scrollbars|right|--exit-url|https://example.com/bye|--working-name|Handbuch 𝒟.pdf|--expires|2099-12-31|--set|custom=int32:42|--set|note=text:ü 𝒟"
  "web splash|--splash|https://example.com/welcome"
  "carried page|--splash-page|@PATH@|$in/page/index.html|--splash-assets|@PATH@|$in/page"
  "password file|--password-file|@PATH@|$in/password|--legacy-password"
  "password on stdin|--password-stdin|--legacy-password"
  "the reader's switches|--no-print|--no-copy|--no-resume"
  "password file, resumed|--password-file|@PATH@|$in/password|--legacy-password|--resume"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r -a parts <<<"$c"
  name=${parts[0]}
  options=("${parts[@]:1}")
  n=$((n + 1))
  if [ "$name" = "password on stdin" ]; then cp "$in/piped" "$work/stdin"; else : >"$work/stdin"; fi
  for side in lin win; do
    run "$side" build --viewer @PATH@ "$viewer" --document @PATH@ "$doc" \
      --output @PATH@ "$work/$side/Manual $n.zq" "${options[@]}"
  done
  if [ "$(cat "$work/lin.status")" != 0 ] || [ "$(cat "$work/win.status")" != 0 ]; then
    fail "$name: the builds ended with $(cat "$work/lin.status") (Linux) and $(cat "$work/win.status") (Windows)"
    cat "$work/lin.err" "$work/win.err" >&2
    end_case
    continue
  fi
  lin_file="$work/lin/Manual $n.zq"
  win_file="$work/win/Manual $n.zq"
  [ "$(summary lin)" = "$(summary win)" ] || fail "$name: the summaries differ: $(summary lin) / $(summary win)"
  [ "$(grep -c -x -F "$no_digests_warning" "$work/win.err")" = 1 ] ||
    fail "$name: the Windows tool did not warn once that it writes no digests: $(cat "$work/win.err")"
  [ "$(win_err_but_warning)" = "$(cat "$work/lin.err")" ] || fail "$name: the warnings differ"

  # The Windows file is the Linux file without its digests: the same bytes up to the settings,
  # the same settings but the digest entries, and no digest of its own.
  run lin inspect --json @PATH@ "$lin_file"
  cp "$work/lin.out" "$work/lin-of-lin.json"
  run lin inspect --json @PATH@ "$win_file"
  cp "$work/lin.out" "$work/lin-of-win.json"
  parts_end=$($compare parts-end "$work/lin-of-lin.json")
  [ "$($compare parts-end "$work/lin-of-win.json")" = "$parts_end" ] ||
    fail "$name: the parts end at different places"
  [ "$(stat -c %s "$lin_file")" -gt "$parts_end" ] && [ "$(stat -c %s "$win_file")" -gt "$parts_end" ] ||
    fail "$name: a file ends before its settings"
  cmp -s -n "$parts_end" "$lin_file" "$win_file" ||
    fail "$name: the viewer image, the document or the carried page differ"
  $compare same-but-protection "$work/lin-of-lin.json" "$work/lin-of-win.json" ||
    fail "$name: the settings differ by more than the digests"
  $compare unprotected "$work/lin-of-win.json" || fail "$name: the Windows file carries a digest"
  grep -q -i '"name": "documentdigest"' "$work/lin-of-lin.json" ||
    fail "$name: the Linux file carries no digest"

  # Both tools list the Windows file alike; the Windows tool lists the Linux file as the Linux
  # tool does but for the digests and the signature, which it reports as not checked.
  for form in text json; do
    flag=()
    [ "$form" = json ] && flag=(--json)
    run lin inspect "${flag[@]}" @PATH@ "$win_file"
    cp "$work/lin.out" "$work/expected"
    run win inspect "${flag[@]}" @PATH@ "$win_file"
    cmp -s "$work/expected" "$work/win.out" || fail "$name: Windows inspect $form of the Windows file"
    [ "$(cat "$work/win.status")" = 0 ] || fail "$name: Windows inspect $form ended with $(cat "$work/win.status")"
    run lin inspect "${flag[@]}" @PATH@ "$lin_file"
    cp "$work/lin.out" "$work/expected-linux"
    run win inspect "${flag[@]}" @PATH@ "$lin_file"
    [ "$(cat "$work/win.status")" = 0 ] || fail "$name: Windows inspect $form of the Linux file ended with $(cat "$work/win.status")"
    if [ "$form" = json ]; then
      cp "$work/win.out" "$work/win-of-lin.json"
      $compare same-but-protection "$work/expected-linux" "$work/win-of-lin.json" ||
        fail "$name: Windows inspect json of the Linux file"
      $compare not-checked "$work/expected-linux" "$work/win-of-lin.json" ||
        fail "$name: Windows inspect json of the Linux file took digests it can't check"
    else
      [ "$(unprotected_text "$work/expected-linux")" = "$(unprotected_text "$work/win.out")" ] ||
        fail "$name: Windows inspect text of the Linux file"
      not_checked='not checked \(no libsodium in this build\)'
      grep -q -x -E "digests	viewer=$not_checked	document=$not_checked$([ "$name" = "carried page" ] && printf '\t%s' "page=$not_checked")	chunks=$not_checked \([0-9]+ of [0-9]+ bytes\)" "$work/win.out" ||
        fail "$name: Windows inspect text of the Linux file: $(grep '^digests' "$work/win.out")"
    fi
  done
  grep -q '"name": "password"' "$work/expected" && grep -q 's3cret\|from the pipe' "$work/win.out" &&
    fail "$name: inspect showed the password"

  # The Linux viewer's own reader opens it and renders its first page (never for a password).
  if [ -x "$thumbnail" ]; then
    status=0
    timeout 60 "$thumbnail" -s 64 "$work/win/Manual $n.zq" "$work/thumb.png" 2>"$work/thumb.err" ||
      status=$?
    case $name in
      password*) [ "$status" != 0 ] || fail "$name: the thumbnailer showed a protected document" ;;
      *) { [ "$status" = 0 ] && [ -s "$work/thumb.png" ]; } ||
        fail "$name: the Linux thumbnailer could not open the Windows file: $(cat "$work/thumb.err")" ;;
    esac
    rm -f "$work/thumb.png"
  fi
  end_case
done

# Mistakes: refused alike, with the same exit status, and nothing written.
: >"$work/stdin"
cp "$work/lin/Manual 1.zq" "$work/lin/exists.zq"
cp "$work/lin/Manual 1.zq" "$work/win/exists.zq"
mistakes=(
  "an existing output|@PATH@|$viewer|@PATH@|$doc|exists.zq|"
  "a document that is not a PDF|@PATH@|$viewer|@PATH@|$in/page/index.html|new.zq|"
  "a viewer that is no viewer|@PATH@|$doc|@PATH@|$doc|new.zq|"
  "an already branded viewer|@PATH@|$work/lin/Manual 1.zq|@PATH@|$doc|new.zq|"
  "a bad --set|@PATH@|$viewer|@PATH@|$doc|new.zq|--set|x=int16:99999"
  "a working name that is a path|@PATH@|$viewer|@PATH@|$doc|new.zq|--working-name|../x.pdf"
  "a missing document|@PATH@|$viewer|@PATH@|$in/missing.pdf|new.zq|"
)
for m in "${mistakes[@]}"; do
  IFS='|' read -r -a parts <<<"$m"
  name=${parts[0]}
  for side in lin win; do
    extra=("${parts[@]:6}")
    [ -z "${extra[*]:-}" ] && extra=()
    run "$side" build --viewer "${parts[1]}" "${parts[2]}" --document "${parts[3]}" "${parts[4]}" \
      --output @PATH@ "$work/$side/${parts[5]}" "${extra[@]}"
  done
  lin_status=$(cat "$work/lin.status")
  win_status=$(cat "$work/win.status")
  [ "$lin_status" != 0 ] && [ "$lin_status" = "$win_status" ] ||
    fail "$name: Linux ended with $lin_status, Windows with $win_status"
  [ ! -e "$work/win/new.zq" ] || fail "$name: the Windows tool wrote its output"
  cmp -s "$work/lin/exists.zq" "$work/win/exists.zq" || fail "$name: the existing output changed"
  ls -A "$work/win" | grep -q '^\.' && fail "$name: a temporary file stayed behind"
  end_case
done

# What needs libsodium: the Linux tool does it, the Windows tool refuses it with a message that
# names the fix and leaves nothing behind.
"$lin_tool" keygen --quiet --output "$work/publisher.key"
[ -s "$work/publisher.key" ] && [ -s "$work/publisher.key.pub" ] || fail "the Linux keygen wrote no keys"
end_case
printf 'enc-pass\n' >"$in/piped"
protections=(
  "encryption from a file|encryption needs libsodium, which this Windows build of zarqenta-brand lacks: brand on Linux, or pass --legacy-password for the stored-password form|--password-file|@PATH@|$in/password"
  "encryption from standard input|encryption needs libsodium, which this Windows build of zarqenta-brand lacks: brand on Linux, or pass --legacy-password for the stored-password form|--password-stdin"
  "a signature|--sign needs libsodium, which this Windows build of zarqenta-brand lacks: sign on Linux|--sign|@PATH@|$work/publisher.key"
)
for p in "${protections[@]}"; do
  IFS='|' read -r -a parts <<<"$p"
  name=${parts[0]}
  message="zarqenta-brand: ${parts[1]}"
  options=("${parts[@]:2}")
  for side in lin win; do
    cp "$in/piped" "$work/stdin"
    run "$side" build --viewer @PATH@ "$viewer" --document @PATH@ "$doc" \
      --output @PATH@ "$work/$side/protected.zq" "${options[@]}"
  done
  [ "$(cat "$work/lin.status")" = 0 ] || fail "$name: the Linux tool ended with $(cat "$work/lin.status"): $(cat "$work/lin.err")"
  [ "$(cat "$work/win.status")" = 1 ] || fail "$name: the Windows tool ended with $(cat "$work/win.status")"
  grep -q -x -F "$message" "$work/win.err" || fail "$name: the Windows tool said: $(cat "$work/win.err")"
  [ ! -s "$work/win.out" ] || fail "$name: the Windows tool printed $(cat "$work/win.out")"
  [ ! -e "$work/win/protected.zq" ] || fail "$name: the Windows tool wrote its output"
  ls -A "$work/win" | grep -q '^\.' && fail "$name: a temporary file stayed behind"

  # The Linux tool's protected file, listed by the Windows tool: its digests and signature not
  # checked, the rest as the Linux tool lists it.
  run lin inspect --json @PATH@ "$work/lin/protected.zq"
  cp "$work/lin.out" "$work/expected-linux"
  run win inspect --json @PATH@ "$work/lin/protected.zq"
  [ "$(cat "$work/win.status")" = 0 ] || fail "$name: Windows inspect ended with $(cat "$work/win.status")"
  $compare same-but-protection "$work/expected-linux" "$work/win.out" ||
    fail "$name: Windows inspect of the Linux file"
  $compare not-checked "$work/expected-linux" "$work/win.out" ||
    fail "$name: Windows inspect of the Linux file took what it can't check"
  rm -f "$work/lin/protected.zq"
  end_case
done
: >"$work/stdin"
grep -q '"state": "ok"' "$work/expected-linux" || fail "the Linux tool's signed file does not verify"
end_case

# keygen and inspect --verify: refused on Windows, and nothing written.
run win keygen --output @PATH@ "$work/win/publisher.key"
[ "$(cat "$work/win.status")" = 1 ] &&
  grep -q -x -F 'zarqenta-brand: keygen needs libsodium, which this Windows build of zarqenta-brand lacks: make the keys on Linux' "$work/win.err" ||
  fail "keygen: the Windows tool ended with $(cat "$work/win.status"): $(cat "$work/win.err")"
[ -z "$(ls -A "$work/win" | grep publisher || true)" ] || fail "keygen: the Windows tool wrote a key"
end_case
run lin build --viewer "$viewer" --document "$doc" --output "$work/lin/signed.zq" --sign "$work/publisher.key"
run lin inspect --verify "$work/publisher.key.pub" "$work/lin/signed.zq"
[ "$(cat "$work/lin.status")" = 0 ] || fail "inspect --verify: the Linux tool ended with $(cat "$work/lin.status")"
run win inspect --verify @PATH@ "$work/publisher.key.pub" @PATH@ "$work/lin/signed.zq"
[ "$(cat "$work/win.status")" = 1 ] && [ ! -s "$work/win.out" ] &&
  grep -q -x -F 'zarqenta-brand: inspect --verify needs libsodium, which this Windows build of zarqenta-brand lacks: verify on Linux, or inspect without --verify' "$work/win.err" ||
  fail "inspect --verify: the Windows tool ended with $(cat "$work/win.status"): $(cat "$work/win.err")"
end_case

# The sample document the Windows build's generator wrote is the Linux one, byte for byte.
if [ -n "$windows_sample" ]; then
  cmp -s "$windows_sample" "$sample" || fail "the Windows build's sample.pdf differs from Linux's"
  end_case
  n=$((n + 1))
fi

# A damaged file is refused by both inspects with the same number.
head -c 5000 "$work/lin/Manual 1.zq" >"$work/damaged.zq"
run lin inspect @PATH@ "$work/damaged.zq"
run win inspect @PATH@ "$work/damaged.zq"
[ "$(cat "$work/lin.status")" = 1 ] && [ "$(cat "$work/win.status")" = 1 ] &&
  [ "$(sed 's/^.*: //' "$work/lin.err")" = "$(sed 's/^.*: //' "$work/win.err")" ] ||
  fail "a damaged file: $(cat "$work/lin.err") / $(cat "$work/win.err")"
end_case

total=$((n + ${#mistakes[@]} + ${#protections[@]} + 5))
echo "$((total - failed)) passed, $failed failed"
[ "$failed" = 0 ]
