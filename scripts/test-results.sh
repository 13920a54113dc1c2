# shellcheck shell=bash
# What a CTest run's log says failed, for scripts/test.sh; sourced (its own
# test, tests/scripts/, sources it too). A log is CTest's output with
# --output-on-failure; a progress folder holds the files the test programs
# write while they run (tests/common/TestProgress.cpp), which name the test a
# run was in when it crashed, was killed at its time limit or stopped on a
# sanitizer's report.

# retried LOG: the tests of a CTest log that failed and then passed when run
# again, one a line.
retried() {
  awk '
    /Test +#[0-9]+: / {
      name = $0
      sub(/^.*Test +#[0-9]+: /, "", name)
      sub(/ .*$/, "", name)
      if ($0 ~ /\*\*\*|Not Run/) failed[name] = 1
      else if ($0 ~ / Passed / && (name in failed)) print name
    }' "$1" | sort -u
}

# progress_index FOLDER: the runs a progress folder holds, in the order they
# started: the program, a tab, and the last place the run noted.
progress_index() {
  [ -d "$1" ] || return 0
  local file
  find "$1" -maxdepth 1 -type f -name '*.*.*' -printf '%f\n' |
    awk -F. '{ print $(NF - 1) "\t" $0 }' | sort | cut -f 2- |
    while IFS= read -r file; do
      printf '%s\t%s\n' "${file%.*.*}" "$(tail -n 1 "$1/$file")"
    done
}

# failures LOG [PROGRESS]: each test program that failed in a CTest log, with
# the GoogleTest tests it printed as failed and, for a run that did not end
# by itself, how it ended and where: "crash (SegFault) in Suite.Test",
# "crash (abort) in ...", "time-out in ...", "sanitizer abort
# (AddressSanitizer) in ...", "early exit in ..."; "after Suite.Test" when it
# was between tests, "after its last test" when its tests had all run.
failures() {
  awk '
    function place(s) {
      if (s ~ /^in /) return " in " substr(s, 4)
      if (s ~ /^after /) return " after " substr(s, 7)
      if (s == "start") return " before its first test"
      if (s == "end") return " after its last test"
      return ""
    }
    # What ended a run that CTest calls an exception: the signal it names
    # ("SegFault", "Illegal", ...) or, where it names none, what it wrote
    # before its stars ("Subprocess aborted": an abort).
    function crash(   kind) {
      kind = substr(word, 11)
      sub(/^ +/, "", kind)
      if (kind != "" && kind != "Other") return kind
      if (status == "Subprocess aborted") return "abort"
      return status != "" ? status : "exception"
    }
    # How the run of the program whose output was being read ended.
    function finish(   how) {
      if (current == "") return
      how = ""
      if (word == "Timeout") how = "time-out"
      else if (word ~ /^Exception:/) how = "crash (" crash() ")"
      else if (sanitizer != "") how = "sanitizer abort (" sanitizer ")"
      else if (word == "Failed" && state != "" && state != "end") how = "early exit"
      else if (word != "Failed") how = tolower(word)
      if (how != "") {
        how = how place(state)
        if (index(", " ends[current] ", ", ", " how ", ") == 0)
          ends[current] = ends[current] (ends[current] == "" ? "" : ", ") how
      }
      current = ""
    }
    FILENAME == ARGV[1] {
      tab = index($0, "\t")
      program = substr($0, 1, tab - 1)
      noted[program, ++notes[program]] = substr($0, tab + 1)
      next
    }
    /Test +#[0-9]+: / {
      finish()
      name = $0
      sub(/^.*Test +#[0-9]+: /, "", name)
      sub(/ .*$/, "", name)
      # The runs of one program come one after another, in the order they started.
      state = noted[name, ++runs[name]]
      if ($0 ~ /\*\*\*|Not Run/) {
        current = name
        word = $0
        sub(/^.*\*\*\*/, "", word)
        sub(/^.*\.\.\. */, "", word)
        sub(/ +[0-9.]+ sec.*$/, "", word)
        # What CTest wrote between the dots and the stars.
        status = $0
        if (!sub(/\*\*\*.*$/, "", status)) status = ""
        sub(/^.*\.\.\. */, "", status)
        sub(/^.*Test +#[0-9]+: [^ ]+ */, "", status)
        sanitizer = ""
        if (!(current in cases)) { cases[current] = ""; order[++n] = current }
      }
      next
    }
    /^ +Start +[0-9]+: / { finish(); next }
    current != "" && /^\[  FAILED  \] [^ ,]+(, where | \()/ {
      name = $4
      sub(/,$/, "", name)
      if (index(" " cases[current] " ", " " name " ") == 0) cases[current] = cases[current] " " name
    }
    current != "" && sanitizer == "" && /(ERROR|WARNING|SUMMARY): [A-Za-z]+Sanitizer: / {
      sanitizer = $0
      sub(/^.*(ERROR|WARNING|SUMMARY): /, "", sanitizer)
      sub(/:.*$/, "", sanitizer)
    }
    END {
      finish()
      for (i = 1; i <= n; i++) {
        c = cases[order[i]]
        e = ends[order[i]]
        if (c == "" && e == "") c = " (no GoogleTest test named)"
        else if (e != "") c = c (c == "" ? " " : ", ") e
        print order[i] ":" c
      }
    }' <(progress_index "${2:-}") "$1"
}

# second_runs NAME LOG PROGRESS: each program of a CTest run that passed only
# when run again, "NAME:program: what failed in its first run", one a line.
second_runs() {
  awk -v name="$1" '
    FILENAME == ARGV[1] { again[$0] = 1; next }
    { program = $0; sub(/:.*$/, "", program); if (program in again) print name ":" $0 }' \
    <(retried "$2") <(failures "$2" "$3")
}

# last_line ENTRY...: the line that ends a test run.
last_line() {
  local IFS=';'
  local joined="$*"
  echo "passed only on a second run: ${joined//;/; }"
}
