#!/bin/sh
# Builds the page once for the browser tests (they share it), with the tools of
# the native build under test. Exit 77 (skipped) without Emscripten or Chromium.
# usage: build_page.sh REPO_DIR NATIVE_BUILD_DIR
repo=$1
tools=$2
if ! command -v emcc >/dev/null 2>&1; then
  rm -rf "$repo/build/web"  # no stale page for the browser tests to find
  echo "skipped: emcc (Debian's emscripten) is not installed, so the browser tests are skipped too"
  exit 77
fi
if ! command -v chromium >/dev/null 2>&1 && ! command -v chromium-browser >/dev/null 2>&1; then
  echo "skipped: Chromium is not installed, so the browser build is not tested"
  exit 77
fi
JOBS=${JOBS:-3} exec "$repo/scripts/web" --build-only --tools "$tools"
