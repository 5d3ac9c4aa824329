#!/usr/bin/env bash
# Runs clang-tidy 22 (the checks in .clang-tidy, every finding an error) over the Linux sources in a
# build's compile_commands.json: src/, tests/, bench/, tools/, and fuzz/ from the fuzz build (a
# unity batch's entry stands for the files it includes, each checked with the batch's command).
#   scripts/tidy.sh [-p BUILD_DIR] [--changed [BASE]]
# -p: the build whose database to use. By default build/asan and, for fuzz/, build/fuzz, each
#     configured (not built: no source includes a generated header) when its database is missing.
# --changed: only the .cpp files changed since the merge base with BASE (default main), committed or
#     not, and those with the name of a changed header.
# Prints the findings and how long the run took; exits non-zero when there is any finding.
# KELVARO_TIDY_CACHE: the folder of the record of files found clean (below); KELVARO_TIDY_BATCH: the
# files checked together at most (8; 1 checks each file on its own); KELVARO_TIDY_KEEP=1: keep the
# work folder (its batches and their logs) and say where it is.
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
if [ -n "${KELVARO_TIDY_KEEP:-}" ]; then echo "tidy.sh: the work folder is $work"; else trap 'rm -rf "$work"' EXIT; fi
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
include = re.compile(r'^#include "(/[^"]+)"$')
def sources(db):
    """(file, entry, unity source or None) for each source of the database: a unity build's entry
    stands for the sources its batch includes, each checked with the batch's command."""
    for entry in json.load(open(os.path.join(db, "compile_commands.json"))):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if re.search(r"/Unity/unity_[0-9]+_cxx\.cxx$", path):
            for line in open(path):
                m = include.match(line.strip())
                if m: yield os.path.relpath(m.group(1)), entry, path
        else:
            yield os.path.relpath(path), entry, None
seen = set()
for db in databases:
    for file, entry, unity in sources(db):
        if not own.match(file) or file in seen or (wanted is not None and file not in wanted): continue
        seen.add(file)
        # The file's compile command as a preprocessor run (no object, no dependency file), whose
        # output keys the file's result in the cache below.
        args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        if unity: args = [os.path.abspath(file) if os.path.normpath(os.path.join(entry["directory"], a)) == unity else a for a in args]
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
        # The compile command itself, for checking the file in a batch with others (below).
        command = {"directory": entry["directory"], "arguments": pp, "file": os.path.abspath(file)}
        with open(script + ".json", "w") as f:
            json.dump(dict(command, unity=unity), f)
        # A database of this file alone, for checking it on its own (a unity build's has only batches).
        os.mkdir(script + ".db")
        with open(os.path.join(script + ".db", "compile_commands.json"), "w") as f:
            json.dump([command], f)
        print(db, file, script)
EOF
count=$(wc -l <"$work/jobs")

# A file found clean is remembered under the hash of its preprocessed source and its compile command
# (the checkout's own path in them written as one placeholder), its name, the checks' configuration and
# clang-tidy's version, so an unchanged file is not checked again: in this user's cache, shared by
# every clone on the machine as ccache's is (KELVARO_TIDY_CACHE names another folder).
cache=${KELVARO_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvaro-tidy}
mkdir -p "$cache"
export TIDY_SALT TIDY_ROOT=$PWD TIDY_CACHE
TIDY_CACHE=$(realpath "$cache")
TIDY_SALT=$({ clang-tidy-22 --version; cat .clang-tidy tests/.clang-tidy; } | sha256sum | cut -c1-64)
# The databases are GCC's: a warning option only GCC knows (-Wno-restrict) is no finding.
export TIDY_ARGS=--extra-arg=-Wno-unknown-warning-option
key_of() {  # DATABASE FILE PREPROCESS_SCRIPT: prints the job with its key unless the file is known clean
  local key
  key=$({ echo "$TIDY_SALT $2"; cat "$3"; sh "$3" 2>/dev/null; } | sed "s|$TIDY_ROOT/|@ROOT@/|g" | sha256sum | cut -c1-64)
  [ -e "$TIDY_CACHE/$key" ] || echo "$1 $2 $3 $key"
}
tidy_one() {  # DATABASE FILE PREPROCESS_SCRIPT KEY LOG_DIRECTORY (the script's database is the file's)
  local log
  log=$5/$(tr / _ <<<"$2").log
  if clang-tidy-22 --quiet "$TIDY_ARGS" -p "$3.db" "$2" >"$log" 2>&1; then touch "$TIDY_CACHE/$4"; else mv "$log" "$log.failed"; fi
}
# A batch: one source that includes its files, checked as one (their common headers parsed and
# matched once, not once per file; the findings in each file are reported as in a header, and the
# header filter takes the project's files). A batch that is not clean, for a finding or because its
# files do not compile together (two files' helpers of one name), is checked file by file, whose
# findings are the ones reported.
tidy_batch() {  # BATCH_LIST LOG_DIRECTORY
  local dir source config jobs
  read -r dir source config <"$1"
  jobs=$(tail -n +2 "$1")
  if clang-tidy-22 --quiet "$TIDY_ARGS" --config-file="$config" -p "$dir" "$source" >"$1.log" 2>&1; then
    while read -r _ _ _ key; do touch "$TIDY_CACHE/$key"; done <<<"$jobs"
  else
    grep -q 'error: .*\[clang-diagnostic-error\]' "$1.log" && touch "$2/apart.$(basename "$1")"
    while read -r db file script key; do tidy_one "$db" "$file" "$script" "$key" "$2"; done <<<"$jobs"
  fi
}
export -f key_of tidy_one tidy_batch
xargs -r -n 3 -P "$(nproc)" bash -c 'key_of "$@"' _ <"$work/jobs" >"$work/pending"
mkdir "$work/logs" "$work/batches"
# Batches: the files of one unity batch of the build together, in its order (they compile as one
# there); each fuzz target alone; other files of one database, tree (tests/ has checks of its own)
# and compile flags in batches of up to KELVARO_TIDY_BATCH (8). A batch's source lies outside the
# checkout (where no build globs it), so it is checked with its files' configuration as clang-tidy
# resolves it for the first of them.
python3 - "$work" "${KELVARO_TIDY_BATCH:-8}" <<'EOF'
import json, os, subprocess, sys
work, size = sys.argv[1], int(sys.argv[2])
configs = {}
def config_of(tree, file):
    if tree not in configs:
        configs[tree] = os.path.join(work, "batches", "config-%s.yaml" % tree)
        dump = subprocess.run(["clang-tidy-22", "--dump-config", file], capture_output=True, text=True, check=True)
        with open(configs[tree], "w") as f: f.write(dump.stdout)
    return configs[tree]
groups = {}
for line in open(os.path.join(work, "pending")):
    db, file, script, key = line.split()
    entry = json.load(open(script + ".json"))
    flags = [a for a in entry["arguments"] if os.path.normpath(os.path.join(entry["directory"], a)) != entry["file"]]
    tree = "tests" if file.startswith("tests/") else "other"
    groups.setdefault((db, tree, json.dumps(flags), entry["unity"]), []).append((file, line.strip(), entry, flags))
n = 0
for (_, tree, _, unity), members in groups.items():
    if not unity: members.sort()  # a unity batch's files stay in its order, in which they compile together
    # Each fuzz target is a program of its own, with the same entry point as the others.
    step = len(members) if unity else 1 if members[0][0].startswith("fuzz/") else size
    for i in range(0, len(members), step):
        chunk = members[i:i + step]
        n += 1
        folder = os.path.join(work, "batches", str(n))
        os.mkdir(folder)
        source = os.path.join(folder, "batch.cpp")
        with open(source, "w") as f:
            f.write("// NOLINTBEGIN\n")
            for _, _, entry, _ in chunk: f.write('#include "%s"\n' % entry["file"])
            f.write("// NOLINTEND\n")
        with open(os.path.join(folder, "compile_commands.json"), "w") as f:
            json.dump([{"directory": chunk[0][2]["directory"], "file": source,
                        "arguments": chunk[0][3] + ["-c", source]}], f)
        with open(os.path.join(work, "batches", "%d.list" % n), "w") as f:
            f.write("%s %s %s\n" % (folder, source, config_of(tree, chunk[0][0])))
            for _, line, _, _ in chunk: f.write(line + "\n")
EOF
find "$work/batches" -name '*.list' | xargs -r -n 1 -P "$(nproc)" bash -c 'tidy_batch "$1" "$0"' "$work/logs"
failed=0
for log in "$work"/logs/*.failed; do
  [ -e "$log" ] || continue
  failed=$((failed + 1))
  grep -v '^[0-9]* warnings\? \(and [0-9]* errors\? \)\?generated\.$' "$log" || true
done

batches=$(find "$work/batches" -name '*.list' | wc -l)
apart=$(find "$work/logs" -name 'apart.*' | wc -l)
((apart)) && echo "tidy.sh: $apart of $batches batches did not compile as one and were checked file by file"
if ((failed)); then
  echo "tidy.sh: findings in $failed of $count files ($((SECONDS - started)) s)" >&2
  exit 1
fi
echo "tidy.sh: $count files clean ($((SECONDS - started)) s)"
