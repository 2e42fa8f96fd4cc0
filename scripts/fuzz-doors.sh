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

# Every process of a door runs alone, so that one commit fuzzes the same inputs on every run: in a
# mount namespace of its own with a fresh, empty, memory-backed /dev/shm as its temporary folder and
# its home (the same paths on every run, nothing from another process or run in them, not even a
# library's lock file; the targets number the folders they make and show the volume one device
# number, FuzzWork.cpp), and with address-space randomisation off. What the code under test
# compares reaches libFuzzer's mutations through its comparison traces: a random folder name, a
# heap or stack address, a device number would each steer the run. Root makes the namespace
# itself; an ordinary user makes it in a user namespace of its own, as root there. Where neither
# can be had, the door runs under a temporary folder of its own and says that its inputs may
# differ from run to run.
if [ "$(id -u)" = 0 ]; then fuzz_namespace=(unshare --mount); else fuzz_namespace=(unshare --map-root-user --mount); fi
fuzz_private_shm='mount -t tmpfs -o mode=0700 halcyra-fuzz /dev/shm && mkdir /dev/shm/home && exec "$@"'
fuzz_alone=()
if "${fuzz_namespace[@]}" sh -c "$fuzz_private_shm" fuzz-door true 2>/dev/null; then
  fuzz_alone=("${fuzz_namespace[@]}" sh -c "$fuzz_private_shm" fuzz-door)
else
  echo "fuzz: no mount namespace of its own here (unshare refused): the doors' inputs may differ from run to run" >&2
fi
setarch -R true 2>/dev/null && fuzz_alone+=(setarch -R) \
  || echo "fuzz: address-space randomisation cannot be turned off here: the doors' inputs may differ from run to run" >&2

# fuzz_door TARGET ARGS...: the target alone, as above.
fuzz_door() {
  local target=$1
  shift
  if [ "${fuzz_alone[0]:-}" = unshare ]; then
    "${fuzz_alone[@]}" env -u HALCYRA_DATA_DIR TMPDIR=/dev/shm HOME=/dev/shm/home "build-fuzz/fuzz/$target" "$@"
  else
    local tmp status=0
    tmp=/tmp
    [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm # memory-backed: the run is about inputs
    tmp=$(mktemp -d "$tmp/halcyra-fuzz-tmp.XXXXXX")
    mkdir "$tmp/home"
    env -u HALCYRA_DATA_DIR TMPDIR="$tmp" HOME="$tmp/home" "${fuzz_alone[@]}" "build-fuzz/fuzz/$target" "$@" || status=$?
    rm -rf "$tmp"
    return "$status"
  fi
}

# fuzz_replay TARGET KIND: every kept regression input of the door, once each.
fuzz_replay() {
  local target=$1 kind=$2 inputs=()
  mkdir -p "fuzz/regressions/$kind"
  mapfile -t inputs < <(find "fuzz/regressions/$kind" -type f | sort)
  [ ${#inputs[@]} -gt 0 ] || return 0
  fuzz_door "$target" "${fuzz_flags[@]}" "${inputs[@]}"
}

# fuzz_run WORK TARGET KIND MAX_LEN [libFuzzer flags...]: the door over the seeds and the
# regressions, new inputs kept in WORK/corpus-KIND and findings in WORK as KIND-crash-... files.
# The corpus is read once, at the start: libFuzzer's reload, every second, would run a file at a
# moment the clock picks. With fuzz_part=NAME set, the process keeps its new inputs in
# WORK/corpus-KIND/NAME, so that none of a door's processes starts from another's, however their
# starts interleave.
fuzz_run() {
  local work=$1 target=$2 kind=$3 max_len=$4
  shift 4
  local corpus="$work/corpus-$kind${fuzz_part:+/$fuzz_part}"
  mkdir -p "$corpus" "fuzz/regressions/$kind"
  fuzz_door "$target" "${fuzz_flags[@]}" -reload=0 -max_len="$max_len" -artifact_prefix="$work/$kind-" "$@" \
    "$corpus" "$work/seeds/$kind" "fuzz/regressions/$kind"
}
