#!/usr/bin/env bash
# doc_names_test.sh SOURCES DOCUMENT...: fails, naming each line, when a
# document names a file, folder, program, library, build option or script
# option that the source tree no longer has, so that a removal cannot leave a
# README describing what is gone.
#
# What counts as a name: every word of a `code span` and of a fenced code
# block, and every link target. A word is checked when it is
#   - a build option -DSORV_X: some CMake file must mention SORV_X;
#   - a library or program sorv_x: some CMake file must declare that target;
#   - a path under a build folder (build/, build-bench/, ...): its folder must
#     be a folder of the sources, and a last part without a dot a program that
#     some CMake file declares;
#   - a path of the sources: a relative path whose first part is in the
#     sources, or that ends in "/" or in a source file's extension; it must
#     exist (a "*" matches as in the shell); a link is relative to its document;
#   - an option --x after one of the scripts: the script must mention it.
# Other words (commands of the system, MIME types, absolute paths, paths in
# the user's home) are not the sources' to answer for.
set -u
sources=$1
shift

cmake_files=()
while IFS= read -r -d '' file; do cmake_files+=("$file"); done \
  < <(find "$sources" -path "$sources/build*" -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print0)

failures=0
fail() {
  echo "$document:$line_number: $1" >&2
  failures=$((failures + 1))
}

declares_target() {
  grep -qE "(add_executable|add_library|sorv_add_test|sorv_add_qt_test)\(\s*$1(\s|\))" "${cmake_files[@]}"
}

# Whether `path` names something of the sources, relative to `base`.
exists_in() {
  local base=$1 path=$2
  compgen -G "$base/$path" >/dev/null
}

is_source_path() {
  local word=$1 first=${1%%/*}
  [[ "$word" == */* ]] || return 1
  case "$word" in /* | ~* | \$* | *://* | *=* | .*) return 1 ;; esac
  [[ -e "$sources/$first" && "$first" != build* ]] && return 0
  [[ "$word" == */ ]] && return 0
  [[ "$word" =~ \.(md|sh|py|cpp|h|in|xml|svg|desktop|cmake|txt|supp|png)$ ]]
}

check_word() {
  local word=$1 base=$2
  word=${word#[\"\'(<]}
  word=${word%[\"\'),.;:>]}
  [[ -n "$word" ]] || return 0
  if [[ "$word" =~ ^-D(SORV_[A-Z0-9_]+) ]]; then
    grep -q "${BASH_REMATCH[1]}" "${cmake_files[@]}" || fail "build option ${BASH_REMATCH[1]} is in no CMake file"
  elif [[ "$word" =~ ^sorv_[a-z0-9_]+$ ]]; then
    declares_target "$word" || fail "no CMake file declares the target $word"
  elif [[ "$word" =~ ^build(-[a-z]+)?/(.*)$ ]]; then
    local rest=${BASH_REMATCH[2]}
    if [[ "$rest" == */ || -z "$rest" ]]; then
      [[ -z "$rest" ]] || exists_in "$sources" "$rest" || fail "$word: the sources have no folder $rest"
    elif [[ "${rest##*/}" != *.* ]]; then
      local folder=.
      [[ "$rest" == */* ]] && folder=${rest%/*}
      exists_in "$sources" "$folder" || fail "$word: the sources have no folder $folder"
      declares_target "${rest##*/}" || fail "$word: no CMake file declares the program ${rest##*/}"
    fi
  elif is_source_path "$word"; then
    exists_in "$base" "$word" || fail "$word does not exist"
  fi
}

# Checks the words of one span; options after a script must be the script's.
check_span() {
  local base=$1 script="" word
  read -r -a words <<<"$2"
  for word in "${words[@]}"; do
    if [[ -n "$script" && "$word" == --* ]]; then
      grep -q -- "${word%%=*}" "$script" || fail "${script#"$sources"/} knows no option ${word%%=*}"
      continue
    fi
    script=""
    check_word "$word" "$base"
    if [[ "$word" == *.sh && -f "$sources/$word" ]]; then script="$sources/$word"; fi
  done
}

for document in "$@"; do
  folder=$(dirname "$sources/$document")
  line_number=0
  fenced=0
  while IFS= read -r text || [[ -n "$text" ]]; do
    line_number=$((line_number + 1))
    if [[ "$text" == '```'* ]]; then
      fenced=$((1 - fenced))
      continue
    fi
    if ((fenced)); then
      check_span "$sources" "${text%%#*}"
      continue
    fi
    rest=$text
    while [[ "$rest" =~ \`([^\`]*)\` ]]; do
      span=${BASH_REMATCH[1]}
      rest=${rest#*"${BASH_REMATCH[0]}"}
      check_span "$sources" "$span"
    done
    rest=$text
    while [[ "$rest" =~ \]\(([^\)]*)\) ]]; do
      target=${BASH_REMATCH[1]%%#*}
      rest=${rest#*"${BASH_REMATCH[0]}"}
      if [[ -n "$target" && "$target" != *://* ]]; then
        exists_in "$folder" "$target" || fail "link to $target, which does not exist"
      fi
    done
  done <"$sources/$document"
done

if ((failures > 0)); then
  echo "$failures name(s) of the documents are not in the sources" >&2
  exit 1
fi
echo "every name the documents give is in the sources: $*"
