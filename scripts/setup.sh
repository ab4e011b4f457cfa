#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian machine, and
# nothing that is already there.
set -eu
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in cmake g++ make g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 xvfb locales googletest \
         fonts-wqy-microhei fonts-wine imagemagick x11-utils clang-14 libclang-rt-14-dev unzip \
         python3 prometheus jq openssl chromium fonts-wqy-zenhei; do
  have "$p" || need+=("$p")
done
SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
# Wine needs the Chinese locale to give the program code page 936.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  echo "setup: generating zh_CN.UTF-8" >&2
  $SUDO sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
