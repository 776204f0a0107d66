#!/usr/bin/env bash
# zarqenta-brand.exe under Wine against the Linux zarqenta-brand, for the same inputs:
#   brand_round_trip.sh WINDOWS_TOOL WINE_RUN WINE_PREFIX LINUX_BUILD [WINDOWS_SAMPLE]
# The Windows tool takes Windows paths (Z:\... for this system's files) and must write the same
# bytes, print the same listings and refuse the same mistakes. The Linux tool and the Linux
# viewer read what the Windows tool wrote, and the Linux thumbnailer renders its first page:
# the file opens on Linux. Exits 77 (skipped) when the Linux build is missing, except under CI.
set -euo pipefail
win_tool=$1
wine_run=$2
prefix=$3
linux=$4
windows_sample=${5:-}

lin_tool=$linux/tools/brand/zarqenta-brand
viewer=$linux/src/platform/zarqenta
thumbnail=$linux/src/platform/zarqenta-thumbnail
sample=$linux/samples/sample.pdf
for needed in "$lin_tool" "$viewer" "$sample"; do
  if [ ! -e "$needed" ]; then
    echo "brand_round_trip: $needed is missing: build the default preset first" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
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
# The summary line with the output's path taken out, which differs between the two sides.
summary() { sed -e 's|^wrote .*: \([0-9][0-9]* bytes, \)|wrote OUT: \1|' "$work/$1.out"; }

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
  "password file|--password-file|@PATH@|$in/password"
  "password on stdin|--password-stdin"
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
  cmp -s "$work/lin/Manual $n.zq" "$work/win/Manual $n.zq" ||
    fail "$name: the branded files differ"
  [ "$(summary lin)" = "$(summary win)" ] || fail "$name: the summaries differ: $(summary lin) / $(summary win)"
  cmp -s "$work/lin.err" "$work/win.err" || fail "$name: the warnings differ"

  # Both listings of the Windows file, by both tools, are those of the Linux file.
  for form in text json; do
    flag=()
    [ "$form" = json ] && flag=(--json)
    run lin inspect "${flag[@]}" @PATH@ "$work/lin/Manual $n.zq"
    cp "$work/lin.out" "$work/expected"
    run lin inspect "${flag[@]}" @PATH@ "$work/win/Manual $n.zq"
    cmp -s "$work/expected" "$work/lin.out" || fail "$name: Linux inspect $form of the Windows file"
    run win inspect "${flag[@]}" @PATH@ "$work/lin/Manual $n.zq"
    cmp -s "$work/expected" "$work/win.out" || fail "$name: Windows inspect $form of the Linux file"
    [ "$(cat "$work/win.status")" = 0 ] || fail "$name: Windows inspect $form ended with $(cat "$work/win.status")"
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

total=$((n + ${#mistakes[@]} + 1))
echo "$((total - failed)) passed, $failed failed"
[ "$failed" = 0 ]
