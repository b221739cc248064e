#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the project and then either starts the grade book
# ("run") or passes every test through CTest ("test").
set -euo pipefail

mode="${1:-run}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# JOBS limits the parallel build and test jobs (default: one per processor).

# clang and its sanitizer runtimes build the fuzz target that .ci/run runs.
packages=(build-essential cmake python3 p7zip-full xz-utils xorriso catch2
          qtbase5-dev qttranslations5-l10n libqcustomplot-dev fonts-dejavu-core
          clang libclang-rt-14-dev)

install_missing_packages() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

configure_and_build() {
    cmake -S "$root" -B "$build" \
        -DZOLTA_ENGINE_PATH=/usr/lib/p7zip/7z.so \
        -DZOLTA_TEST_DATA_DIR="$build/testdata"
    cmake --build "$build" -j "${JOBS:-$(nproc)}"
}

install_missing_packages
configure_and_build

case "$mode" in
    run)
        # Without a display (a server, CI) the window is drawn offscreen.
        if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
        if [ -n "${VOTORIX_RUN_SECONDS:-}" ]; then
            exec timeout --preserve-status "$VOTORIX_RUN_SECONDS" "$build/votorix/votorix" "${@:2}"
        fi
        exec "$build/votorix/votorix" "${@:2}"
        ;;
    test)
        export QT_QPA_PLATFORM=offscreen
        ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}"
        ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac
