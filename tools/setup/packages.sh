# Sourced by ./run and ./test: installs the Debian packages that are missing.

# What building the program needs, and what running it needs on a desktop: the
# colour emoji font draws the fire of the new-version notice in colour.
build_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev zlib1g-dev qt6-qpa-plugins
    fonts-dejavu-core fonts-noto-color-emoji)
# What the test suite needs on top: the offscreen platform ships in qt6-qpa-plugins; the
# launcher entry and the AppStream metadata are validated, the Windows-only code is compiled
# with the MinGW-w64 cross compiler and the check of a Windows build's DLLs reads the imports
# of small programs it makes with it (objdump), the Debian package is built by CPack, whose dependency
# list comes from dpkg-shlibdeps, the openssl tool makes the certificate of the secure
# fake service, and xdotool types into the real window on Xvfb, in the keyboard layout that
# setxkbmap sets.
test_packages=(xvfb xauth xdotool x11-xkb-utils desktop-file-utils appstream
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 dpkg-dev openssl)
# What the Windows cross build needs on top (tools/windows/build-qt and build): the MinGW-w64
# compilers with POSIX threads and their binutils (objdump reads every binary's imports, strip
# thins the shipped ones), Debian's source tools for Qt's source, zlib built for MinGW-w64,
# and NSIS for the installer.
windows_build_packages=(dpkg-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev nsis)
# What trying that build needs (tools/windows/try): Wine with the fonts that Windows keeps in
# its own folder (only a recommendation of Wine's, which ensure_packages leaves out), an X
# server to drive and photograph, and the openssl tool for the fake service's certificate.
windows_try_packages=(wine64 fonts-wine xvfb xauth xdotool imagemagick openssl)
# What tools/fuzz/run needs on top: clang with its libFuzzer runtime.
fuzz_packages=(clang libclang-rt-dev)

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing missing packages: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}
