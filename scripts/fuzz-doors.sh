# Sourced by scripts/test and scripts/fuzz-explore: builds the libFuzzer targets and their seeds,
# and runs one door (a target over one kind of file from outside) with the project's flags.
# A crash, a sanitizer report, a leak, an input that runs longer than the timeout, a private
# folder left behind, or a file taken that breaks the target's rules fails the door.

# door: target kind max_len
fuzz_doors=(
  "pack_read_fuzz pack 1048576"
  "pack_zip_fuzz zip 65536"
  "library_open_fuzz library 2097152"
  "rolled_back_fuzz journal 524288"
  "audio_import_fuzz audio 65536"
)
fuzz_flags=(-timeout=25 -rss_limit_mb=4096 -malloc_limit_mb=2048 -print_final_stats=1)

# fuzz_build WORK: builds the targets with clang and writes the seeds into WORK/seeds.
fuzz_build() {
  local targets=() door
  for door in "${fuzz_doors[@]}"; do targets+=("${door%% *}"); done
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DHALCYRA_FUZZ=ON -DHALCYRA_WERROR=ON
  cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}" fuzz_seeds
  build-fuzz/fuzz/fuzz_seeds "$1/seeds"
}

# The targets write their inputs as files; a memory-backed temporary folder keeps the run about inputs.
fuzz_tmp=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && fuzz_tmp=/dev/shm

# fuzz_replay TARGET KIND: every kept regression input of the door, once each.
fuzz_replay() {
  local target=$1 kind=$2 inputs=()
  mkdir -p "fuzz/regressions/$kind"
  mapfile -t inputs < <(find "fuzz/regressions/$kind" -type f | sort)
  [ ${#inputs[@]} -gt 0 ] || return 0
  TMPDIR=$fuzz_tmp "build-fuzz/fuzz/$target" "${fuzz_flags[@]}" "${inputs[@]}"
}

# fuzz_run WORK TARGET KIND MAX_LEN [libFuzzer flags...]: the door over the seeds and the
# regressions, new inputs kept in WORK/corpus-KIND and findings in WORK as KIND-crash-... files.
fuzz_run() {
  local work=$1 target=$2 kind=$3 max_len=$4
  shift 4
  mkdir -p "$work/corpus-$kind" "fuzz/regressions/$kind"
  TMPDIR=$fuzz_tmp "build-fuzz/fuzz/$target" "${fuzz_flags[@]}" -max_len="$max_len" -artifact_prefix="$work/$kind-" "$@" \
    "$work/corpus-$kind" "$work/seeds/$kind" "fuzz/regressions/$kind"
}
