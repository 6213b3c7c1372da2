#!/usr/bin/env bash
# Fetches Debian's source package of Dear ImGui into third_party/imgui/.
# Debian's prebuilt library uses 16-bit characters and cannot draw code points
# above U+FFFF (the emoji of the interface), so the build compiles the source
# itself. The download goes through a private apt configuration under
# build/apt-imgui/, leaving the system's apt sources untouched.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
target="$root/third_party/imgui"

if [ -f "$target/imgui.h" ] && [ -f "$target/backends/imgui_impl_sdl.cpp" ] \
   && [ -f "$target/misc/freetype/imgui_freetype.cpp" ]; then
  exit 0
fi

state="$root/build/apt-imgui"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/work"

# Use the same archive address as the machine's own apt sources (a mirror
# where one is configured).
mirror=""
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  if grep -qE '^Suites:.*\bbookworm\b' "$file"; then
    mirror=$(awk '/^URIs:/ {print $2; exit}' "$file")
    [ -n "$mirror" ] && break
  fi
done
if [ -z "$mirror" ]; then
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    mirror=$(awk '$1 == "deb" && $0 ~ / bookworm / {for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) {print $i; exit}}' "$file")
    [ -n "$mirror" ] && break
  done
fi
mirror=${mirror:-http://deb.debian.org/debian}

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat > "$state/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror bookworm main
EOF

apt_options=(
  -o "Dir::Etc::SourceList=$state/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$state/lists"
  -o "Dir::Cache=$state/cache"
  -o "Debug::NoLocking=1"
)

echo "Fetching the Dear ImGui source package from $mirror"
apt-get "${apt_options[@]}" update -qq
rm -rf "$state/work" && mkdir -p "$state/work"
(cd "$state/work" && apt-get "${apt_options[@]}" source --download-only imgui -qq)

dsc=$(ls "$state/work"/imgui_*.dsc | head -n 1)
# apt has already checked every downloaded file against the hashes of the
# archive's signed index (the keyring above); --no-check only skips the
# maintainer's own signature on the .dsc, whose keyring is not installed.
(cd "$state/work" && dpkg-source --no-check -x "$dsc" extracted >/dev/null)

rm -rf "$target.tmp"
mkdir -p "$(dirname "$target")"
mv "$state/work/extracted" "$target.tmp"
rm -rf "$target"
mv "$target.tmp" "$target"
echo "Dear ImGui source ready in third_party/imgui/"
