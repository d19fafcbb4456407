#!/usr/bin/env bash
# The reference output of every module: the built tree (text and JSON), the pose at a few
# frames of every component's timeline (the saved pose among them) and the module's check.
# Engine changes must leave it exactly as it is.
#
#   scripts/golden.sh write BIN [DIR]      writes the reference into DIR (tests/golden)
#   scripts/golden.sh write-text BIN [DIR] writes only the text references again (the trees'
#                                          and checks' text, *.tree.txt and *.check.txt) of the
#                                          modules whose descriptions did not change; the JSON
#                                          ones stay as they are. For a change of the text forms
#                                          made on purpose: the JSON shapes must not change.
#   scripts/golden.sh compare BIN [DIR]    compares BIN's output with the reference in DIR
#
# BIN is the picturebook tool; options after DIR (--res res) go to every run. Each module's
# reference records the descriptions it was made from (its own file and those it embeds or
# inserts, with their checksums): a module whose descriptions changed since is skipped and
# named, and `write` makes its reference again.
set -euo pipefail
mode="${1:-}"
bin="${2:-}"
root="$(cd "$(dirname "$0")/.." && pwd)"
ref="${3:-$root/tests/golden}"
[ $# -ge 2 ] && shift 2
[ $# -gt 0 ] && shift
opts=("$@")
run() { "$bin" "${opts[@]}" "$@"; }

# The descriptions a module is made of: "FILE SHA256" or "FILE absent", one a line.
sources() {
  local todo=("$1") seen=" " m file
  while [ ${#todo[@]} -gt 0 ]; do
    m="${todo[0]}"
    todo=("${todo[@]:1}")
    case "$seen" in *" $m "*) continue ;; esac
    seen+="$m "
    file="${m//./\/}.yaml"
    if [ -f "$root/res/$file" ]; then
      echo "$file $(sha256sum <"$root/res/$file" | cut -d' ' -f1)"
      for d in $(grep -oE '(embed|insert): *[A-Za-z0-9_.]+' "$root/res/$file" | sed 's/.*: *//' | sort -u); do
        todo+=("$d")
      done
    else
      echo "$file absent"
    fi
  done | sort
}

# One JSON object a line, so that a difference shows where it is.
lines() { sed 's/{"name":/\n{"name":/g'; }

dump_module() {
  local out="$1" module="$2" kind="$3"
  sources "$module" >"$out/$module.sources"
  run tree "$module" >"$out/$module.tree.txt"
  run --json tree "$module" | lines >"$out/$module.tree.json"
  case "$kind" in *stand-in*) return ;; esac
  run check "$module" >"$out/$module.check.txt" || true
  case "$kind" in component) ;; *) return ;; esac
  # The duration is the last one printed: the result's own timeline.
  local duration pose=0 f
  duration="$(grep -o '"duration":[0-9]*' "$out/$module.tree.json" | tail -1 | cut -d: -f2)"
  pose="$(sed -n 's/^pose: *\([0-9]*\).*/\1/p' "$root/res/${module//./\/}.yaml")"
  for f in $(printf '%s\n' 0 1 "${pose:-0}" $((duration / 3)) $((duration / 2)) $((duration - 1)) "$duration" | sort -n -u); do
    [ "$f" -ge 0 ] && [ "$f" -le "$duration" ] || continue
    run --json pose "$module" "$f" | lines >"$out/$module.pose.$f.json"
  done
}

dump() {
  local out="$1" module kind
  mkdir -p "$out"
  # `list` prints a module a line: its path, its kind, then "stand-in" or why it is unreadable.
  while read -r module kind note; do
    case "$note" in unreadable*) continue ;; esac
    kind="$kind${note:+ $note}"
    if [ -n "${only:-}" ] && ! [ -f "$ref/$module.sources" ]; then continue; fi
    dump_module "$out" "$module" "$kind"
  done < <(run list)
  # A prop inside its scene, posed through the scene's lookup.
  run --json pose BedRoomScene:bedroom_TDoor 5 | lines >"$out/BedRoomScene.TDoor.pose.5.json"
}

case "$mode" in
  write)
    rm -rf "$ref"
    dump "$ref"
    echo "wrote $(ls "$ref" | wc -l) files to $ref"
    ;;
  write-text)
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    only=1 dump "$tmp/now"
    written=0
    for src in "$ref"/*.sources; do
      module="$(basename "$src" .sources)"
      if ! cmp -s "$src" "$tmp/now/$module.sources"; then
        echo "skipped $module: its descriptions changed since the reference was made"
        continue
      fi
      for f in "$tmp/now/$module".tree.txt "$tmp/now/$module".check.txt; do
        [ -f "$f" ] || continue
        cmp -s "$f" "$ref/$(basename "$f")" || written=$((written + 1))
        cp "$f" "$ref/"
      done
    done
    echo "wrote $written text references again in $ref"
    ;;
  compare)
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    only=1 dump "$tmp/now"
    status=0
    compared=0
    for src in "$ref"/*.sources; do
      module="$(basename "$src" .sources)"
      if ! cmp -s "$src" "$tmp/now/$module.sources"; then
        echo "skipped $module: its descriptions changed since the reference was made"
        continue
      fi
      for f in "$ref/$module".*; do
        name="$(basename "$f")"
        if ! diff "$f" "$tmp/now/$name" >"$tmp/diff" 2>&1; then
          echo "== $name differs from the reference:"
          head -c 3000 "$tmp/diff"
          status=1
        fi
        compared=$((compared + 1))
      done
    done
    if [ -f "$ref/BedRoomScene.sources" ] && cmp -s "$ref/BedRoomScene.sources" "$tmp/now/BedRoomScene.sources"; then
      diff "$ref/BedRoomScene.TDoor.pose.5.json" "$tmp/now/BedRoomScene.TDoor.pose.5.json" >/dev/null || {
        echo "== BedRoomScene.TDoor.pose.5.json differs from the reference"; status=1; }
    fi
    [ $status -eq 0 ] && echo "$compared files match the reference"
    exit $status
    ;;
  *)
    echo "usage: $0 write|write-text|compare BIN [DIR [OPTIONS...]]" >&2
    exit 2
    ;;
esac
