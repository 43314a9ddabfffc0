#!/usr/bin/env bash
# Times whole kmerbank runs phase by phase on a synthetic reference of 1 Gb,
# with their peak memory, beside the I/O floor of the reference phase:
# reading reference.fa and writing as many bytes as reference.unf holds, in
# blocks of 4 MiB, measured before every run of every build (the report
# takes their median: one run's floor depends much on what ran before it). With BASELINE=<rev> that revision is built too (its
# sources by git archive into the work directory) and runs beside this build,
# the two alternating, each figure the median of RUNS runs; the outputs of
# the last runs of the two builds (reference.unf, kmerbank.unf, flank.ref and
# the console, wall-time lines aside) are compared by their MD5 sums. Every
# run starts with the FASTA file in the page cache and no output of an
# earlier run on disk. The machine's load is printed before and after:
# figures on a busy machine are slower and noisier.
#
# usage: [BASELINE=<rev>] [RUNS=3] bench/kmerbank/run_bench.sh [--human] [BUILD_DIR] [WORK_DIR] [TOTAL_MB]
#   --human    a human-sized reference instead: 24 chromosomes of the lengths
#              of GRCh38, 3.09 Gb (WORK_DIR default /tmp/kmerbank-bench-human;
#              one run needs about 9 GiB of memory, the two builds' outputs
#              and the inputs about 16 GB of disk; RUNS default 1)
#   BUILD_DIR  a Release build holding kmerbank/kmerbank (default: build)
#   WORK_DIR   where the inputs and outputs go (default: /tmp/kmerbank-bench);
#              the inputs are generated there when missing
#   TOTAL_MB   size of the five chromosomes of the reference (default: 1000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/scripts/packages.sh" check bench-kmerbank  # python3, /usr/bin/time, the build tools, git, tar, dd, cmp, md5sum
size=1000
runs=${RUNS:-3}
default_work=/tmp/kmerbank-bench
if [ "${1:-}" = --human ]; then
  size=human
  runs=${RUNS:-1}
  default_work=/tmp/kmerbank-bench-human
  shift
fi
build=$(cd "${1:-$root/build}" && pwd)
work=${2:-$default_work}
[ "$size" = human ] || size=${3:-1000}
[ -x "$build/kmerbank/kmerbank" ] || { echo "no $build/kmerbank/kmerbank: build first (cmake --build $build)"; exit 1; }
mkdir -p "$work"
work=$(cd "$work" && pwd)
if [ ! -f "$work/reference.fa" ]; then
  echo "generating inputs in $work"
  python3 "$here/make_inputs.py" "$work" "$size"
fi

# The baseline: the revision's kmerbank, built once per revision.
names=(this)
programs=("$build/kmerbank/kmerbank")
if [ -n "${BASELINE:-}" ]; then
  rev=$(git -C "$root" rev-parse --verify "$BASELINE^{commit}")
  src=$work/baseline-$rev
  if [ ! -x "$src/build/kmerbank/kmerbank" ]; then
    rm -rf "$src" && mkdir -p "$src"
    git -C "$root" archive "$rev" | tar -x -C "$src"
    cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$src/build" --target kmerbank >/dev/null
  fi
  names+=("$BASELINE")
  programs+=("$src/build/kmerbank/kmerbank")
fi

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/Mem:/ {print $2 " GiB, " $7 " GiB available"}')"
echo "load before: $(uptime | sed 's/.*load average/load average/')"
echo "reference: $(grep -c '^>' "$work/reference.fa") chromosomes, $(stat -c %s "$work/reference.fa") bytes of FASTA; $runs run(s) of each build"

# One run of build k in its own folder: the console stamped on arrival, the
# peak memory by time -v; the floor measured first on the same page cache.
run_once() {
  local k=$1 dir=$work/run-$1
  mkdir -p "$dir" && cd "$dir"
  for f in reference.fa variants.prior flank.loc kmerbank.options; do ln -sf "../$f" .; done
  rm -f "$work"/run-*/reference.unf "$work"/run-*/kmerbank.unf "$work"/run-*/flank.ref floor.unf console.fifo
  sync
  cat reference.fa > /dev/null  # every run starts with the FASTA file in the page cache
  local t0 t1 t2
  t0=$(date +%s.%N)
  dd if=reference.fa of=/dev/null bs=4M status=none
  t1=$(date +%s.%N)
  dd if=/dev/zero of=floor.unf bs=4M count="$floor_blocks" status=none
  t2=$(date +%s.%N)
  rm -f floor.unf
  sync
  mkfifo console.fifo
  python3 "$here/stamp_lines.py" console.fifo > console.log &
  local stamper=$! status=0
  sleep 1
  /usr/bin/time -v -o time.log "${programs[$k]}" > console.fifo || status=$?
  wait "$stamper"
  rm -f console.fifo
  [ "$status" -eq 0 ] || { echo "${names[$k]}: kmerbank ended with status $status"; tail -5 console.log; exit 1; }
  python3 "$here/phase_times.py" run . "$t0" "$t1" "$t2" >> "$work/figures-$k.txt"
  md5sum reference.unf kmerbank.unf flank.ref > outputs.md5
  cut -f2- console.log | sed 's/^ Wall time: .*/ Wall time: <masked>/' > console.masked
  cd "$work"
}

# The floor writes whole blocks of 4 MiB, at least as many bytes as
# reference.unf holds (12 + 20n bytes of records beside the bases).
bases=$(awk '!/^>/ {n += length($0)} END {printf "%d\n", n}' "$work/reference.fa")
floor_blocks=$(((bases + 4194303) / 4194304))
for k in "${!names[@]}"; do rm -f "$work/figures-$k.txt"; done
for r in $(seq 1 "$runs"); do
  # The builds alternate, each first in every other round.
  order=("${!names[@]}")
  if [ $((r % 2)) -eq 0 ]; then order=($(printf '%s\n' "${order[@]}" | sort -rn)); fi
  for k in "${order[@]}"; do run_once "$k"; done
done

echo "load after:  $(uptime | sed 's/.*load average/load average/')"
args=()
for k in "${!names[@]}"; do args+=("${names[$k]}" "$work/figures-$k.txt"); done
python3 "$here/phase_times.py" report "${args[@]}"

if [ "${#names[@]}" -eq 2 ]; then
  same=yes
  cmp -s run-0/outputs.md5 run-1/outputs.md5 || { echo "the outputs differ between the builds:"; paste run-0/outputs.md5 run-1/outputs.md5; same=no; }
  cmp -s run-0/console.masked run-1/console.masked || { echo "the console differs between the builds"; same=no; }
  [ "$same" = yes ] && echo "reference.unf, kmerbank.unf, flank.ref and the console (wall-time lines aside): the same bytes from both builds"
  [ "$same" = yes ]
fi
