#!/usr/bin/env python3
"""Lists the Google Benchmark executables a configured build tree defines:
every executable target whose sources live under bench/ (they are all made
by ryv_add_bench). Reads CMake's file API, so it needs no help from the
build files.

    list_benchmarks.py BUILD_DIR names|paths
"""

import glob
import json
import os
import sys


def main():
    build, what = sys.argv[1], sys.argv[2]
    replies = sorted(glob.glob(os.path.join(build, ".cmake/api/v1/reply/index-*.json")))
    if not replies:
        sys.exit("list_benchmarks: no CMake file-api reply; configure with the codemodel query first")
    reply_dir = os.path.dirname(replies[-1])
    with open(replies[-1]) as f:
        index = json.load(f)
    model_file = next(o["jsonFile"] for o in index["objects"] if o["kind"] == "codemodel")
    with open(os.path.join(reply_dir, model_file)) as f:
        model = json.load(f)
    for target in model["configurations"][0]["targets"]:
        with open(os.path.join(reply_dir, target["jsonFile"])) as f:
            t = json.load(f)
        source = t.get("paths", {}).get("source", "")
        if t["type"] != "EXECUTABLE" or not (source == "bench" or source.startswith("bench/")):
            continue
        if source.startswith("bench/eval"):
            continue
        if what == "names":
            print(t["name"])
        else:
            print(os.path.join(build, t["artifacts"][0]["path"]))


if __name__ == "__main__":
    main()
