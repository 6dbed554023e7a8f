# Shared by the build and test scripts; source it after setting root.
#   ryv_configure BUILD_DIR [cmake arguments...]
#       configures the checkout quietly, keeping the output in
#       BUILD_DIR/configure.log and showing it when the configure step fails.
#   ryv_configure_source SOURCE_DIR BUILD_DIR [cmake arguments...]
#       the same for another CMake project of the checkout (the fuzz build).
#   ryv_with_display COMMAND...
#       runs COMMAND under a virtual X server when there is no display (the GUI
#       tests open real windows).

ryv_configure() {
  ryv_configure_source "$root" "$@"
}

ryv_configure_source() {
  local source=$1 build=$2
  shift 2
  mkdir -p "$build"
  if ! cmake -S "$source" -B "$build" "$@" >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    echo "configure failed (log: $build/configure.log)" >&2
    return 1
  fi
}

ryv_with_display() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}
