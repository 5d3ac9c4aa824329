#!/usr/bin/env bash
# Runs clang-tidy 19 (the checks in .clang-tidy, every finding an error) over the Linux sources in a
# build's compile_commands.json: src/, tests/, bench/, tools/, and fuzz/ from the fuzz build.
#   scripts/tidy.sh [-p BUILD_DIR] [--changed [BASE]]
# -p: the build whose database to use. By default build/asan and, for fuzz/, build/fuzz, each
#     configured (not built: no source includes a generated header) when its database is missing.
# --changed: only the .cpp files changed since the merge base with BASE (default main), committed or
#     not, and those with the name of a changed header.
# Prints the findings and how long the run took; exits non-zero when there is any finding.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
started=$SECONDS

databases=()
changed=""
base=main
while (($#)); do
  case $1 in
    -p)
      databases=("${2:?-p needs a build directory}")
      [[ ${databases[0]} = /* ]] || databases=("$caller/${databases[0]}")
      shift 2
      ;;
    --changed)
      changed=1
      shift
      if (($#)) && [[ $1 != -* ]]; then base=$1; shift; fi
      ;;
    *) echo "usage: scripts/tidy.sh [-p BUILD_DIR] [--changed [BASE]]" >&2; exit 2 ;;
  esac
done
if ((${#databases[@]} == 0)); then
  [ -e build/asan/compile_commands.json ] || cmake --preset asan >/dev/null
  [ -e build/fuzz/compile_commands.json ] || cmake --preset fuzz >/dev/null
  databases=(build/asan build/fuzz)
fi

for db in "${databases[@]}"; do
  [ -e "$db/compile_commands.json" ] || { echo "tidy.sh: no $db/compile_commands.json; configure that build" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$changed" ]; then
  mb=$(git merge-base "$base" HEAD)
  { git diff --name-only "$mb" && git ls-files --others --exclude-standard; } >"$work/changed"
fi

# "DATABASE FILE" for each of the project's own sources (not those generated under build/), each
# file once, from the first database that has it; with --changed only the changed ones.
mkdir "$work/pp"
python3 - "$work" "$work/changed" "${databases[@]}" >"$work/jobs" <<'EOF'
import json, os, re, shlex, sys
work, changed_list, databases = sys.argv[1], sys.argv[2], sys.argv[3:]
wanted = None
if os.path.exists(changed_list):
    wanted = set()
    for name in open(changed_list).read().split():
        stem, ext = os.path.splitext(name)
        if ext == ".cpp": wanted.add(name)
        elif ext in (".hpp", ".h"): wanted.add(stem + ".cpp")
own = re.compile(r"(src|tests|bench|tools|fuzz)/")
seen = set()
for db in databases:
    for entry in json.load(open(os.path.join(db, "compile_commands.json"))):
        file = os.path.relpath(os.path.join(entry["directory"], entry["file"]))
        if not own.match(file) or file in seen or (wanted is not None and file not in wanted): continue
        seen.add(file)
        # The file's compile command as a preprocessor run (no object, no dependency file), whose
        # output keys the file's result in the cache below.
        args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        launchers = [i for i, a in enumerate(args) if os.path.basename(a) == "ccache"]
        if launchers: args = args[launchers[-1] + 1:]
        pp, skip = [], False
        for a in args:
            if skip: skip = False; continue
            if a in ("-o", "-MT", "-MF", "-MQ"): skip = True; continue
            if a in ("-MD", "-MMD", "-c"): continue
            pp.append(a)
        script = os.path.join(work, "pp", str(len(seen)))
        with open(script, "w") as f:
            f.write("cd %s && exec %s -E -P -o -\n" % (shlex.quote(entry["directory"]), shlex.join(pp)))
        print(db, file, script)
EOF
count=$(wc -l <"$work/jobs")

# One clang-tidy per file, $(nproc) at a time; each file's findings are kept apart and printed at the end.
# A file found clean is remembered under the hash of its preprocessed source and its compile command
# (the checkout's own path in them written as one placeholder), its name, the checks' configuration and
# clang-tidy's version, so an unchanged file is not checked again: in this user's cache, shared by
# every clone on the machine as ccache's is (KELVARO_TIDY_CACHE names another folder).
cache=${KELVARO_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvaro-tidy}
mkdir -p "$cache"
export TIDY_SALT TIDY_ROOT=$PWD TIDY_CACHE
TIDY_CACHE=$(realpath "$cache")
TIDY_SALT=$({ clang-tidy-19 --version; cat .clang-tidy tests/.clang-tidy; } | sha256sum | cut -c1-64)
tidy_one() {  # DATABASE FILE PREPROCESS_SCRIPT LOG_DIRECTORY CACHE
  local log key
  log=$4/$(tr / _ <<<"$2").log
  key=$({ echo "$TIDY_SALT $2"; cat "$3"; sh "$3" 2>/dev/null; } | sed "s|$TIDY_ROOT/|@ROOT@/|g" | sha256sum | cut -c1-64)
  [ -e "$5/$key" ] && return 0
  if clang-tidy-19 --quiet -p "$1" "$2" >"$log" 2>&1; then touch "$5/$key"; else mv "$log" "$log.failed"; fi
}
export -f tidy_one
mkdir "$work/logs"
xargs -r -n 3 -P "$(nproc)" bash -c 'tidy_one "$1" "$2" "$3" "$0" "$TIDY_CACHE"' "$work/logs" <"$work/jobs"
failed=0
for log in "$work"/logs/*.failed; do
  [ -e "$log" ] || continue
  failed=$((failed + 1))
  grep -v '^[0-9]* warnings\? \(and [0-9]* errors\? \)\?generated\.$' "$log" || true
done

if ((failed)); then
  echo "tidy.sh: findings in $failed of $count files ($((SECONDS - started)) s)" >&2
  exit 1
fi
echo "tidy.sh: $count files clean ($((SECONDS - started)) s)"
