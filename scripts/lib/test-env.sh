# shellcheck shell=bash
# Sourced by scripts/test and scripts/test-all: the environment every test of theirs runs in.
#
#   XDG_RUNTIME_DIR  the desktop program's runtime folder; a private one where the session has none
#   LSAN_OPTIONS     LeakSanitizer's suppressions (tests/lsan.supp: what system libraries keep for
#                    the life of a GUI process)
#   TSAN_OPTIONS     ThreadSanitizer stops at its first report and shows both stacks of a
#                    deadlock (tests/gui adds Qt's suppressions to it)
# UBSan needs no options: the builds make every finding fatal (-fno-sanitize-recover).

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/ktr-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
LSAN_OPTIONS="suppressions=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../tests/lsan.supp")"
export LSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
