#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need. Quick when all is there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache patch clang-format git jq
    juce-modules-source
    libasound2-dev libjack-jackd2-dev jackd2
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth twm xfonts-base x11-utils libxtst6 zenity
    fonts-dejavu-core fonts-cabin fonts-open-sans fonts-roboto-unhinted
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$package")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo_command=()
else
    sudo_command=(sudo)
fi

"${sudo_command[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_command[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
