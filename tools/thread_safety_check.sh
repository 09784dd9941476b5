#!/usr/bin/env bash
# Checks the lock annotations of the engine and the runtime library with clang's thread-safety
# analysis: every source of platform/rtl and engine/ (tests left out) is compiled syntax-only with
# -Wthread-safety -Werror=thread-safety, using the compile commands of a clang configuration. That
# configuration builds in the project's unity batches, so a batch's shared headers are parsed once;
# a batch is checked when the sources it includes are of those folders.
# Usage: tools/thread_safety_check.sh [build folder, default build-tsa]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tsa}
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DKW_ONLY_LOWER=ON -DKW_BUILD_TESTS=OFF -DKW_UNITY=ON >/dev/null
python3 - "$dir/compile_commands.json" <<'PY' | xargs -0 -n 1 -P "${KW_JOBS:-$(nproc)}" bash -c
import json, os, re, shlex, sys
root = os.getcwd()
def checked(source):
    return (source.endswith(".cpp") and not source.endswith("_test.cpp")
            and (source.startswith("engine/") or source.startswith("platform/rtl/")))
for entry in json.load(open(sys.argv[1])):
    sources = [os.path.relpath(entry["file"], root)]
    if "/Unity/" in entry["file"]:
        sources = [os.path.relpath(s, root) for s in re.findall(r'#include "([^"]+)"', open(entry["file"]).read())]
    if not sources or not all(checked(s) for s in sources):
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
