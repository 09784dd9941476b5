#!/usr/bin/env bash
# Checks the lock annotations of the engine and the runtime library with clang's thread-safety
# analysis: every source of platform/rtl and engine/ (tests left out) is compiled syntax-only with
# -Wthread-safety -Werror=thread-safety, using the compile commands of a clang configuration. That
# configuration builds file by file (KW_UNITY=OFF): its compile commands then name every source.
# Usage: tools/thread_safety_check.sh [build folder, default build-tsa]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tsa}
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DKW_ONLY_LOWER=ON -DKW_BUILD_TESTS=OFF -DKW_UNITY=OFF >/dev/null
python3 - "$dir/compile_commands.json" <<'PY' | xargs -0 -n 1 -P "${KW_JOBS:-$(nproc)}" bash -c
import json, os, shlex, sys
root = os.getcwd()
for entry in json.load(open(sys.argv[1])):
    source = os.path.relpath(entry["file"], root)
    if not source.endswith(".cpp") or source.endswith("_test.cpp"):
        continue
    if not (source.startswith("engine/") or source.startswith("platform/rtl/")):
        continue
    words = shlex.split(entry["command"])
    if "-o" in words:
        i = words.index("-o")
        del words[i:i + 2]
    if "-c" in words:
        words.remove("-c")
    words += ["-fsyntax-only", "-Wthread-safety", "-Werror=thread-safety"]
    sys.stdout.write("cd " + shlex.quote(entry["directory"]) + " && " + " ".join(map(shlex.quote, words)) + "\0")
PY
echo "thread-safety analysis: clean"
