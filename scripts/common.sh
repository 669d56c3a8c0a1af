# Shared by scripts/run and scripts/test: installs what is missing and builds.
# Sourced, not run. Honours BUILD_DIR (default build) and LORVEX_CMAKE_ARGS.

set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

lorvex_missing_packages() {
    local wanted installed missing=()
    wanted=$(cat "$ROOT"/scripts/packages.d/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
    # One query for all of them (a package the system does not know is simply not listed).
    # shellcheck disable=SC2086
    installed=$(dpkg-query -W -f='${Package} ${Status}\n' $wanted 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)
    for p in $wanted; do
        if [[ $'\n'"$installed"$'\n' != *$'\n'"$p"$'\n'* ]]; then
            missing+=("$p")
        fi
    done
    echo "${missing[@]:-}"
}

lorvex_install() {
    local missing
    missing=$(lorvex_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y --no-install-recommends $missing" >&2
        exit 1
    fi
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
}

# Builds the targets named (every target when none is).
lorvex_build() {
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        # shellcheck disable=SC2086
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja ${LORVEX_CMAKE_ARGS:-}
    fi
    if [ $# -gt 0 ]; then
        cmake --build "$BUILD_DIR" -j "$jobs" --target "$@"
    else
        cmake --build "$BUILD_DIR" -j "$jobs"
    fi
}

