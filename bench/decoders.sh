#!/usr/bin/env bash
# The whole job against the peers, side by side in one run: cp of the mail
# to the same disk, Parvonel's rewrite (parvonel --batch --no-launch /m)
# then parvonel-extract on its temporary file, and munpack, ripMIME and
# uudeview alone on the mail. Each is run REPS times in turn; the table
# gives the median wall time, the multiple of cp's, and the peak memory.
#
#   bench/decoders.sh BINDIR MAIL [REPS]
#
# BINDIR holds the built parvonel and parvonel-extract (a release build:
# bench/run.sh makes one). The inputs come from bench/gen_inputs.py
# (mail-200.eml, parts-5000.eml); the large ones stay out of CI.
set -euo pipefail
bin="$1"
mail="$2"
reps="${3:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prog="$work/prog"
mkdir -p "$prog"
cp "$bin/parvonel" "$bin/parvonel-extract" "$prog/"
[ -f "$bin/parvonel.reg" ] && cp "$bin/parvonel.reg" "$prog/"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"

# Runs "$@" under GNU time; prints "SECONDS PEAK_KIB".
timed() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  cat "$work/time"
}

declare -A times peaks
run_tool() {
  local tool="$1"
  local out="$work/out-$tool"
  rm -rf "$out" "$work/copy"
  mkdir -p "$out"
  local t p
  case "$tool" in
    cp) read -r t p < <(timed cp "$mail" "$work/copy") ;;
    parvonel)
      local t1 p1 t2 p2
      read -r t1 p1 < <(timed "$prog/parvonel" --batch --no-launch /m "$mail")
      read -r t2 p2 < <(PARVONEL_EXTRACT_DIR="$out" PARVONEL_TEMP_FILE="$prog/parvonel.tmp" \
        timed "$prog/parvonel-extract" "$prog/parvonel.tmp")
      t=$(echo "$t1 + $t2" | bc)
      p=$(( p1 > p2 ? p1 : p2 ))
      ;;
    munpack) read -r t p < <(cd "$out" && timed munpack -q -C "$out" "$mail") ;;
    ripmime) read -r t p < <(timed ripmime -i "$mail" -d "$out") ;;
    uudeview) read -r t p < <(timed uudeview -i -o -q -p "$out/" "$mail") ;;
  esac
  times[$tool]+="$t "
  peaks[$tool]=$(( ${peaks[$tool]:-0} > p ? ${peaks[$tool]:-0} : p ))
  rm -rf "$out" "$work/copy"
}

tools=(cp parvonel munpack ripmime uudeview)
for _ in $(seq "$reps"); do
  for tool in "${tools[@]}"; do run_tool "$tool"; done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
base=$(echo "${times[cp]}" | median)
echo "| $(basename "$mail") | median s | × cp | peak MiB |"
echo "|---|---|---|---|"
for tool in "${tools[@]}"; do
  m=$(echo "${times[$tool]}" | median)
  ratio=$(echo "scale=1; $m / $base" | bc)
  printf '| %s | %s | %s | %.1f |\n' "$tool" "$m" "$ratio" "$(echo "${peaks[$tool]} / 1024" | bc -l)"
done
