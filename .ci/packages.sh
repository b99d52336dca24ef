# Installs the Debian packages named as arguments that are missing.
# Sourced by the build and test scripts.
install_missing_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

ZEM_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core)
ZEM_TEST_PACKAGES=(libgtest-dev libbenchmark-dev libvterm-dev clang libclang-rt-dev vttest lrzsz ckermit socat ser2net strace xvfb xauth libxtst-dev gkermit qemu-system-arm u-boot-qemu)
# For the install and package check (.ci/package.sh).
ZEM_PACKAGE_PACKAGES=(desktop-file-utils lintian dpkg-dev file man-db)
