#!/usr/bin/env bash
# ThreadSanitizer (clang) over the tests that use more than one thread: the parameter framework's
# cross-thread tests, the audio chain (playback chains pulled on one thread while parameters change
# on another), the analysis task (its tests open a window: xvfb-run when there is no display) and
# the reliability tests. Build directory build-rely-tsan.
#   scripts/tsan.sh [ctest arguments...]   default: the threading tests listed below
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/build-helpers.sh"
build="${RYV_TSAN_BUILD_DIR:-$root/build-rely-tsan}"
jobs="${RYV_JOBS:-2}"
# Test executables with threads in them; ctest -R pattern.
default_tests='^(ryvbeatProgramTests|ryvBEATDemoGUITests|ControllableLibTests|ControllableAudioTests|sonicCLTests|ryvBEATDemoCoreTests|reliabilityEngineTest|reliabilityFileTest|reliabilityThreadTest|kxoVecLibTests)$'

CC=clang CXX=clang++ ryv_configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRYV_BUILD_BENCH=OFF \
      -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
targets=$(echo "$default_tests" | tr -d "^()$" | tr "|" " ")
cmake --build "$build" -j"$jobs" --target $targets

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
args=("$@")
[[ ${#args[@]} -eq 0 ]] && args=(-R "$default_tests")
# The analysis task's tests open its progress window.
ryv_with_display ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE stress "${args[@]}"
