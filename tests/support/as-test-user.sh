#!/usr/bin/env bash
# Runs a test program as an unprivileged user, in an environment of its own:
# HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, TMPDIR and an
# XDG_RUNTIME_DIR (mode 0700) in a fresh folder that is removed afterwards,
# and no display, Wayland, Sway or D-Bus session of the caller's.
#
#   as-test-user.sh PROGRAM [ARGUMENTS...]
#
# Started as root, it creates the system user vellicor-test when it is
# missing and runs the program as that user, in a PID namespace of its own:
# every process the test starts (a compositor, what the compositor starts,
# the program under test) ends when the test program ends, or when this
# script is killed. Started as another user, it runs the program as that
# user.
#
# The program learns it runs here from VELLICOR_UNPRIVILEGED=1. Where it
# cannot run here, it runs as it was started, with the reason in
# VELLICOR_UNPRIVILEGED_SKIP, so that the test can skip and say why.
set -u

user=vellicor-test
program=("$@")

skip() {
    VELLICOR_UNPRIVILEGED_SKIP="$1" exec "${program[@]}"
}

[ ${#program[@]} -gt 0 ] || { echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vellicor-test.XXXXXX") || skip "no temporary folder"
child=
cleanup() {
    [ -n "$child" ] && kill -KILL "$child" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# In the background, so that a signal to this script is acted on at once.
run() {
    "$@" &
    child=$!
    wait "$child"
    status=$?
    child=
    exit "$status"
}
chmod 755 "$scratch"
mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/tmp" \
         "$scratch/run"
chmod 700 "$scratch/run"

environment=(
    PATH="${PATH:-/usr/bin:/bin}"
    HOME="$scratch/home"
    XDG_DATA_HOME="$scratch/data"
    XDG_CONFIG_HOME="$scratch/config"
    XDG_CACHE_HOME="$scratch/cache"
    XDG_RUNTIME_DIR="$scratch/run"
    TMPDIR="$scratch/tmp"
    VELLICOR_UNPRIVILEGED=1
)
# What the caller set for the test itself: its platform, locale, sanitizers.
for name in QT_QPA_PLATFORM LANG LC_ALL ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -n "${!name:-}" ] && environment+=("$name=${!name}")
done

cd "$scratch/home" || skip "no home folder"
if [ "$(id -u)" -ne 0 ]; then
    run env -i "${environment[@]}" "${program[@]}"
fi

if ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
        "$user" >/dev/null 2>&1 || skip "cannot create the user $user to run as"
fi
chown -R "$user:" "$scratch"

as_user=(setpriv --reuid="$user" --regid="$user" --init-groups)
"${as_user[@]}" test -x "${program[0]}" ||
    skip "the user $user cannot run ${program[0]}: a folder on its way is closed to others"

# The namespace's first process is the test program: when it ends, the
# kernel ends every other process in it. When this script ends, or is
# killed, unshare and with it the namespace are killed.
namespace=()
if unshare --pid --fork --mount-proc --kill-child true >/dev/null 2>&1; then
    namespace=(setpriv --pdeathsig KILL unshare --pid --fork --mount-proc --kill-child)
fi
run "${namespace[@]}" "${as_user[@]}" env -i "${environment[@]}" "${program[@]}"
