#!/usr/bin/env bash
# The look sweep: screenshots of every screen at every window shape we fit
# (540 x 960, 1000 x 2100, 1280 x 720, 960 x 540 and the phone browser's
# 1071 x 2379 both ways), in English and French, with a 30-character name and
# an emoji name on the roster, the dashboard and the ranking, saved under
# build/screenshots/ for people to look at. The suite shoots a smaller set;
# this asks the screenshot tests for all of it (FENDRY_LOOK_SWEEP).
#   scripts/look-sweep.sh           build, shoot, print the folder
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [[ "${1:-}" == -h || "${1:-}" == --help ]]; then sed -n '2,8p' "$0"; exit 0; fi

scripts/bootstrap.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel 4 --target app_tests >/dev/null
FENDRY_LOOK_SWEEP=1 build/bin/app_tests \
  --gtest_filter='Looks/*:MenuScreenshots.*:Shapes/NameRows.*:Shapes/LandscapeEditor.*:*ScreenshotsTest*:*Screenshots.*' --gtest_brief=1
echo "look-sweep: screenshots in $(pwd)/build/screenshots"
