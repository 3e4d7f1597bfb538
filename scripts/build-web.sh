#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly) and writes the page into
# build-web/dist/: index.html, fendry.js, fendry.wasm, fendry.data (the
# assets, the localisation and the fonts the main menu needs) and
# fendry-later.data (the rest of the assets, fetched once the menu is up),
# the last four, page.js and page.css named by their content's hash
# (fendry.<hash>.wasm).
#
#   scripts/build-web.sh [--jobs N]
#
# The first run installs Debian's emscripten and the tools it needs, fetches
# the Debian sources of SDL2, FreeType, SDL2_ttf and SDL2_image and builds
# them static for the browser. Those libraries, and the staged assets (fonts
# cut to the shipped texts, sprites as palette images), are kept in a cache
# folder of the machine ($FENDRY_WEB_CACHE, else ~/.cache/fendry-web) that
# every checkout shares: each is made again only when its inputs change (the
# recipe below and emscripten's version; the assets, texts and cards and the
# tools that cut them). Run it as root on Debian, or with the packages
# already installed.
set -Eeuo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
out="$root/build-web"
cache="${FENDRY_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/fendry-web}"
jobs="$(nproc)"

usage() {
  sed -n '2,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --jobs) jobs="${2:?--jobs needs a number}"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "build-web: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

step() { printf '\n== build-web: %s\n' "$*"; }
# A command that fails outside quiet() says where, rather than end the script silently.
trap 'printf "build-web: stopped at line %s (exit status %s)\n" "$LINENO" "$?" >&2' ERR
fail() { printf 'build-web: %s\n' "$*" >&2; exit 1; }
# Runs a noisy command with its output in a log file; on failure shows the
# end of the log and where the whole of it is.
quiet() {
  local log="$1"; shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    fail "failed: $* (whole log: $log)"
  fi
}

# --- Tools -------------------------------------------------------------------
web_packages=(emscripten binaryen dpkg-dev python3-fonttools fonts-symbola pngquant ninja-build cmake gzip brotli)
missing=()
for p in "${web_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  step "installing ${missing[*]}"
  [[ $(id -u) -eq 0 ]] || fail "needs root to install ${missing[*]} (or install them first)"
  apt_get() {
    # Another apt-get (a helper, unattended upgrades) may hold the lock.
    local tries=0
    until DEBIAN_FRONTEND=noninteractive apt-get "$@"; do
      tries=$((tries + 1))
      [[ $tries -lt 30 ]] || fail "apt-get $* kept failing"
      echo "build-web: apt-get busy or failing, retrying in 10 s" >&2
      sleep 10
    done
  }
  apt_get update -q
  apt_get install -y -q --no-install-recommends "${missing[@]}"
fi
command -v em++ >/dev/null || fail "em++ not found after installing emscripten"
# Debian's emscripten finds its JavaScript helpers there (-O2 and above).
export NODE_PATH=/usr/share/nodejs
sysroot="$(em-config CACHE 2>/dev/null || echo /usr/share/emscripten/cache)/sysroot"

# --- Dependencies ------------------------------------------------------------
# The four libraries from Debian's own sources, built static for the browser.
# Changing this function rebuilds them (its text is the cache's key).
build_deps() {
  local src="$deps/src" prefix="$deps/prefix" logs="$deps/logs"
  mkdir -p "$src" "$prefix" "$logs"

  # A source entry for this machine's suite, so apt-get source works.
  local suite
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:?}")"
  if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/ ; then
    [[ $(id -u) -eq 0 ]] || fail "needs root to add a deb-src entry for $suite"
    step "adding a deb-src entry for $suite"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$suite" "$suite" >/etc/apt/sources.list.d/fendry-web-src.sources
    quiet "$logs/apt-update.log" apt-get update -q
  fi

  local pkg
  for pkg in libsdl2 freetype libsdl2-ttf libsdl2-image; do
    if ! compgen -G "$src/$pkg-[0-9]*/CMakeLists.txt" >/dev/null; then
      step "fetching the source of $pkg"
      (cd "$src" && quiet "$logs/source-$pkg.log" apt-get source -q --download-only "$pkg")
      (cd "$src" && quiet "$logs/unpack-$pkg.log" dpkg-source --no-check -x "$(ls -1 "$pkg"_*.dsc | head -n1)")
    fi
  done
  local dir_sdl dir_ft dir_ttf dir_img
  dir_sdl="$(compgen -G "$src/libsdl2-[0-9]*" | head -n1)"
  dir_ft="$(compgen -G "$src/freetype-[0-9]*" | head -n1)"
  dir_ttf="$(compgen -G "$src/libsdl2-ttf-[0-9]*" | head -n1)"
  dir_img="$(compgen -G "$src/libsdl2-image-[0-9]*" | head -n1)"

  # Static, for the browser, installed into one prefix that find_package
  # searches first (Debian's sysroot has a stub SDL2 config of its own).
  # Compiled for size: they are most of the module, and none of them is on
  # the frame's hot path (the game's own code keeps its -O2).
  local common=(-G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_SHARED_LIBS=OFF
    "-DCMAKE_INSTALL_PREFIX=$prefix" "-DCMAKE_PREFIX_PATH=$prefix" "-DCMAKE_FIND_ROOT_PATH=$prefix")
  build_one() {
    local name="$1" dir="$2"; shift 2
    step "building $name for the browser ($(basename "$dir"))"
    rm -rf "$deps/build/$name"
    quiet "$logs/$name-configure.log" emcmake cmake -S "$dir" -B "$deps/build/$name" "${common[@]}" "$@"
    quiet "$logs/$name-build.log" cmake --build "$deps/build/$name" -j "$jobs"
    quiet "$logs/$name-install.log" cmake --install "$deps/build/$name"
  }
  # SDL2's configure asks about the C library one function at a time, each
  # question a run of emcc: most of the libraries' build time (about five
  # minutes on two cores). The answers for one SDL2 source and one
  # emscripten are recorded in scripts/web-deps/ as a CMake initial cache
  # (-C), used only for that pair; without a record the checks run, and
  # their answers are written beside the logs, ready to be recorded.
  local sdl_version em_version checks record
  sdl_version="$(basename "$dir_sdl")"
  sdl_version="${sdl_version#libsdl2-}"
  sdl_version="${sdl_version%%+*}"
  [[ "${emscripten_version%%$'\n'*}" =~ ([0-9]+\.[0-9]+\.[0-9]+) ]] || fail "no version in em++'s banner"
  em_version="${BASH_REMATCH[1]}"
  record="sdl2-$sdl_version-emscripten-$em_version.cmake"
  checks="$root/scripts/web-deps/$record"
  local seed=()
  [[ -f "$checks" ]] && seed=(-C "$checks")
  # No threads in the browser build; no tests. The game asks SDL for video
  # and events only (it plays no sound, reads no game pads): the subsystems
  # it never starts are left out of the download, and so are YUV surfaces
  # and run-length encoded colour keys, which it never makes.
  build_one SDL2 "$dir_sdl" "${seed[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF "-DCMAKE_C_FLAGS=-DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0"
  if [[ ! -f "$checks" ]]; then
    {
      echo "# SDL2 $sdl_version's configure checks under emscripten $em_version (scripts/build-web.sh wrote them)."
      sed -n -E 's/^((HAVE_[A-Za-z0-9_]*)|LIBC_IS_GLIBC|STDC_HEADERS):INTERNAL=(.*)$/set(\1 "\3" CACHE INTERNAL "")/p' \
        "$deps/build/SDL2/CMakeCache.txt"
    } >"$logs/$record"
    echo "build-web: SDL2's checks ran; to skip them next time: cp $logs/$record scripts/web-deps/"
  fi
  # FreeType with its own code only: no zlib, bzip2, PNG, HarfBuzz or Brotli;
  # and only the modules that open and draw the shipped TrueType fonts (the
  # hinted ones by their bytecode, the symbol font by the auto-hinter), so
  # the Type 1, CFF, bitmap and SDF modules stay out of the link.
  cat >"$dir_ft/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
MODULES
  # Nor the options only other kinds of font use: compressed (WOFF, PCF)
  # and Mac fonts, colour layers and SVG glyphs, variations, BDF properties.
  sed -i -E 's@^#define (FT_CONFIG_OPTION_(USE_ZLIB|USE_LZW|MAC_FONTS|GUESSING_EMBEDDED_RFORK|INCREMENTAL|SVG)|TT_CONFIG_OPTION_(COLOR_LAYERS|GX_VAR_SUPPORT|BDF))$@/* & */@' \
    "$dir_ft/include/freetype/config/ftoption.h"
  build_one freetype "$dir_ft" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  build_one SDL2_ttf "$dir_ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
    "-DCMAKE_C_FLAGS=-I$prefix/include/SDL2"
  # PNG only (every sprite is one), through the built-in stb loader: no
  # libpng, no zlib.
  build_one SDL2_image "$dir_img" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
    -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF \
    -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
    "-DCMAKE_C_FLAGS=-I$prefix/include/SDL2"
}

# --- The page's files --------------------------------------------------------
# The assets as the game reads them, with each font cut to the characters the
# shipped texts use (both languages' terms, the catalogue's cards) plus what a
# player may type in a Western European name, and the sprites as palette
# images where that keeps them close to the drawn ones (pngquant leaves a
# file alone when it cannot reach the quality or would make it larger): they
# are most of the download. Changing this function stages them again.
stage_files() {
  local stage="$1"
  cp -a "$root/assets" "$stage/assets"
  local chars="$stage/font-characters.txt"
  cat "$root"/assets/localization/*.json "$root"/assets/localization/*/*.json "$root"/content/cards/*.tsv \
    2>/dev/null >"$chars" || true
  local typing="U+0020-007E,U+00A0-017F,U+2010-2027,U+2030-203A,U+20AC,U+2122,U+FFFD"
  if /usr/bin/python3 -c "import fontTools.subset" 2>/dev/null; then
    local font before
    for font in "$stage"/assets/fonts/*.ttf; do
      before=$(stat -c %s "$font")
      quiet "$stage/font-subset.log" /usr/bin/python3 -m fontTools.subset "$font" --text-file="$chars" \
        --unicodes="$typing" --layout-features='*' --output-file="$font.cut"
      mv "$font.cut" "$font"
      echo "build-web: $(basename "$font"): $((before / 1024)) KB -> $(($(stat -c %s "$font") / 1024)) KB"
    done
  else
    echo "build-web: fontTools missing (python3-fonttools): the whole fonts are shipped" >&2
  fi
  # Emoji in players' names come from the symbol font (fonts-symbola), which
  # is 3 MB whole: the page carries only the faces, hearts, hands, drinks and
  # party signs a name is likely to hold (about 170 glyphs, 90 KB). Without
  # fontTools or the font the page draws those as empty boxes.
  local symbola=/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf
  local emoji="U+1F600-1F64F,U+1F910-1F92F,U+1F970-1F97A,U+2764,U+2665,U+1F493-1F49F,U+1F525,U+1F389"
  emoji+=",U+1F377-1F37B,U+1F942,U+2B50,U+2728,U+1F31F,U+1F451,U+1F44B-1F450,U+1F918-1F91F,U+1F480"
  emoji+=",U+1F47B-1F47D,U+1F916,U+1F984,U+2600-2603,U+263A,U+1F308,U+1F436,U+1F431,U+1F98A,U+1F43B"
  emoji+=",U+1F43C,U+1F427,U+1F355,U+1F354,U+1F37F,U+1F3B5,U+1F3B6,U+1F3C6,U+26BD,U+1F680,U+1F4A9-1F4AA,U+1F4AF"
  if [[ -f "$symbola" ]] && /usr/bin/python3 -c "import fontTools.subset" 2>/dev/null; then
    quiet "$stage/font-subset.log" /usr/bin/python3 -m fontTools.subset "$symbola" --unicodes="$emoji" \
      --no-hinting --output-file="$stage/assets/fonts/Symbola.ttf"
    echo "build-web: Symbola.ttf (emoji of names): $(($(stat -c %s "$stage/assets/fonts/Symbola.ttf") / 1024)) KB"
  fi
  if command -v pngquant >/dev/null; then
    local before
    before=$(du -sk "$stage/assets/sprites" | cut -f1)
    find "$stage/assets/sprites" -name '*.png' -print0 |
      xargs -0 -r -n 8 -P "$jobs" pngquant --quality=70-95 --skip-if-larger --strip --force --ext .png 2>/dev/null || true
    echo "build-web: sprites: $before KB -> $(du -sk "$stage/assets/sprites" | cut -f1) KB"
  else
    echo "build-web: pngquant missing: the sprites are shipped as they are" >&2
  fi
}

# --- The cache ---------------------------------------------------------------
# One folder per key, complete once it holds its marker. One lock for the
# cache, so that two checkouts building at once wait for each other rather
# than build the same entry twice; the three entries of each kind used last
# are kept.
mkdir -p "$cache"
exec {cache_lock}>"$cache/.lock"
flock "$cache_lock"
keep_newest() {
  local kind="$1"
  ls -1dt "$cache/$kind"-*/ 2>/dev/null | tail -n +4 | xargs -r rm -rf
}
tool_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }

# The whole of em++'s banner, read to its end: a reader that stopped at the
# first line could end the writer with SIGPIPE, which pipefail makes fatal.
emscripten_version="$(em++ --version)"
recipe="$( { declare -f build_deps; echo "${emscripten_version%%$'\n'*}"; cat scripts/web-deps/*.cmake 2>/dev/null || true; } |
  sha256sum | cut -c1-16)"
deps="$cache/deps-$recipe"
if [[ ! -f "$deps/.complete" ]]; then
  step "building the libraries once into $deps (about two minutes on four cores)"
  rm -rf "$deps"
  build_deps
  touch "$deps/.complete"
else
  step "libraries up to date in $deps"
fi
touch "$deps"

inputs="$( { declare -f stage_files; tool_version python3-fonttools; tool_version pngquant; tool_version fonts-symbola
  find assets content/cards -type f -print0 | sort -z | xargs -0 sha256sum; } | sha256sum | cut -c1-16)"
staged="$cache/files-$inputs"
if [[ ! -f "$staged/.complete" ]]; then
  step "staging the assets into $staged"
  rm -rf "$staged"
  mkdir -p "$staged"
  stage_files "$staged"
  touch "$staged/.complete"
else
  step "staged assets up to date in $staged"
fi
touch "$staged"
keep_newest deps
keep_newest files
# What the main menu does not draw arrives after it is up, so that the
# first download is the menu's alone: the card art, the game table's felt
# and the symbol font of emoji in names. They are packed one after another
# into fendry-later.data, and assets/later.txt (in fendry.data) lists them in
# that order, "<bytes> <path under assets/>" a line; the page writes them
# into the file system from it and the game waits, visibly, for a screen
# that needs one before they are there. Changing this function splits again.
split_late() {
  local files="$1" late="$2" path
  mkdir -p "$late"
  : >"$files/assets/later.txt"
  : >"$late/fendry-later.data"
  while IFS= read -r -d '' path; do
    path="${path#"$files/assets/"}"
    printf '%s %s\n' "$(stat -c %s "$files/assets/$path")" "$path" >>"$files/assets/later.txt"
    cat "$files/assets/$path" >>"$late/fendry-later.data"
    rm "$files/assets/$path"
  done < <(find "$files/assets/sprites/AppElements/Cards" "$files/assets/sprites/UI/Table.png" \
             "$files/assets/fonts/Symbola.ttf" -type f -print0 2>/dev/null | sort -z)
}
# The game's build reads a copy of its own: a cache entry may go while the
# build folder stays. Times are kept, so an unchanged copy relinks nothing.
stage="$out/files"
late="$out/later"
split_key="$inputs $(declare -f split_late | sha256sum | cut -c1-16)"
if [[ "$(cat "$stage/.inputs" 2>/dev/null)" != "$split_key" ]]; then
  rm -rf "$stage" "$late"
  mkdir -p "$out"
  cp -a "$staged" "$stage"
  split_late "$stage" "$late"
  echo "$split_key" >"$stage/.inputs"
fi
flock -u "$cache_lock"

# --- The game ----------------------------------------------------------------
step "building the game for the browser"
quiet "$out/configure.log" emcmake cmake -S "$root" -B "$out/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DFENDRY_WEB_DEPS=$deps/prefix" "-DFENDRY_WEB_FILES=$stage" -DFENDRY_TESTS=OFF -DFENDRY_BENCH=OFF
if ! cmake --build "$out/game" -j "$jobs" --target fendry >"$out/build.log" 2>&1; then
  grep -E "error|Error" "$out/build.log" | head -n 40 >&2 || tail -n 40 "$out/build.log" >&2
  fail "the game did not build for the browser (whole log: $out/build.log)"
fi

dist="$out/dist"
step "writing the page into $dist"
rm -rf "$dist"
mkdir -p "$dist"
cp "$out/game/bin/fendry.js" "$out/game/bin/fendry.wasm" "$out/game/bin/fendry.data" "$late/fendry-later.data" "$dist/"
cp -a "$root"/web/. "$dist/"
# The page's own addresses besides the content server (which is the page's
# origin): the store page and the support site, from the environment.
store_url="${FENDRY_STORE_URL:-https://store.example.invalid/fendry}"
support_base="${FENDRY_SUPPORT_BASE:-https://support.example.invalid/}"
sed -i -e "s|@STORE_URL@|$store_url|g" -e "s|@SUPPORT_BASE@|$support_base|g" "$dist/index.html"

# A build's files under names that carry their content's hash
# (page.3f9a0c17e2b4d681.js): the server lets a browser keep those for good,
# so a phone downloads each once and never mixes two builds. The page
# (index.html, always asked for again) names them: the style sheet and the
# script in its tags, the rest in window.fendryPage.files for page.js.
hashed=(fendry.js fendry.wasm fendry.data fendry-later.data page.js page.css)
declare -A named=()
files_json=""
sizes_json=""
for f in "${hashed[@]}"; do
  hash="$(sha256sum "$dist/$f" | cut -c1-16)"
  named[$f]="${f%.*}.$hash.${f##*.}"
  mv "$dist/$f" "$dist/${named[$f]}"
  files_json+="${files_json:+, }\"$f\": \"${named[$f]}\""
  # Unpacked sizes: the loading bar counts the bytes that arrive, which the
  # browser hands over unpacked, against these.
  sizes_json+="${sizes_json:+, }\"$f\": $(stat -c %s "$dist/${named[$f]}")"
done
sed -i -e "s|href=\"page.css\"|href=\"${named[page.css]}\"|" -e "s|src=\"page.js\"|src=\"${named[page.js]}\"|" \
  -e "s|@FILES@|{ $files_json }|" -e "s|@SIZES@|{ $sizes_json }|" "$dist/index.html"
grep -q "${named[page.js]}" "$dist/index.html" && grep -q "${named[page.css]}" "$dist/index.html" &&
  grep -q "${named[fendry.wasm]}" "$dist/index.html" || fail "index.html does not name the hashed files"

# The service worker keeps this build for a start without the network: the
# page ("./"), the hashed files, the manifest and the icons, in a cache named
# by the build (a hash of all of them), which a new build's worker replaces.
kept=("./" "${named[@]}" manifest.webmanifest)
while IFS= read -r icon; do kept+=("$icon"); done < <(cd "$dist" && find icons -type f | sort)
build_id="$( (cd "$dist" && sha256sum index.html "${kept[@]:1}") | sha256sum | cut -c1-16)"
kept_json="$(printf '"%s",' "${kept[@]}")"
sed -i -e "s|@BUILD@|$build_id|" "$dist/index.html"
sed -i -e "s|@BUILD@|$build_id|" -e "s|\"@KEPT@\"|[${kept_json%,}]|" "$dist/sw.js"
grep -q "$build_id" "$dist/sw.js" && grep -q '"./",' "$dist/sw.js" || fail "sw.js does not name the build's files"

# Brotli beside each text or code file (FILE.br), made once here at its
# best level; the server sends it to a browser that takes br, and gzips
# the rest itself. Written after the file, so the server knows it current.
for file in "$dist"/*.html "$dist"/*.js "$dist"/*.css "$dist"/*.wasm "$dist"/*.data "$dist"/*.webmanifest; do
  [[ -f "$file" ]] || continue
  brotli -q 11 -f -o "$file.br" "$file"
  touch "$file.br"  # brotli copies the file's time, to the second: the server would take it as older
  [[ $(stat -c %s "$file.br") -lt $(stat -c %s "$file") ]] || rm -f "$file.br"
done

total=0
total_br=0
menu_br=0
for f in fendry.wasm fendry.js fendry.data fendry-later.data page.js page.css index.html; do
  file="${named[$f]:-$f}"
  raw=$(stat -c %s "$dist/$file")
  packed=$(gzip -9 -c "$dist/$file" | wc -c)
  br=$(stat -c %s "$dist/$file.br" 2>/dev/null || echo "$packed")
  total=$((total + packed))
  total_br=$((total_br + br))
  [[ $f == fendry-later.data ]] || menu_br=$((menu_br + br))
  printf 'build-web: %-17s %6d KB, %6d KB gzipped, %6d KB brotli\n' "$f" $((raw / 1024)) $((packed / 1024)) $((br / 1024))
done
printf 'build-web: the page gzipped: %d KB; brotli: %d KB, of which %d KB before the main menu\n' \
  $((total / 1024)) $((total_br / 1024)) $((menu_br / 1024))
echo "build-web: the page is in $dist"
