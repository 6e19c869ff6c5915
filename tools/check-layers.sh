#!/usr/bin/env bash
# Checks that the libraries only point down. CMake's --graphviz writes the
# link graph of every target; since a library's headers are reachable only
# through linking it (each exposes just its own include root), that is also
# the include graph. The script prints the edges between our libraries and
# fails when one points up, when a library of ours has no place in the
# order below, when a kit test reaches the program's libraries, or when a
# source includes through "../" past the include roots.
#
#   tools/check-layers.sh [BUILD_DIR]   configure BUILD_DIR (default build)
#                                       with --graphviz, then check
#   tools/check-layers.sh --dot FILE    check a graph written before
set -euo pipefail
mode=build
if [ "${1:-}" = "--dot" ]; then
  mode=dot
  dot=$(realpath -m "${2:?"--dot needs a file"}")
fi
cd "$(dirname "$0")/.."

# Bottom first. A new library gets its place here.
order="zem_kit_support zem_kit_storage zem_kit_app zem_kit_server zem_kit_interface zem_base
zem_recovery zem_resources zem_vcard zem_sync zem_find zem_program zem_app zem_bench_tree zem_bench_x"

if [ "$mode" = build ]; then
  build=${1:-build}
  mkdir -p "$build/layers"
  dot="$build/layers/layers.dot"
  cmake -S . -B "$build" -G Ninja --graphviz="$dot" >/dev/null
fi
[ -f "$dot" ] || { echo "no graph at $dot" >&2; exit 2; }

status=0
awk -v order="$order" '
  BEGIN {
    n = split(order, names, /[ \n]+/)
    for (i = 1; i <= n; i++) rank[names[i]] = i
    failed = 0
  }
  # "node3" [ label = "zem_base", shape = pentagon ];
  /^ *"node[0-9]+" \[ label = / {
    id = $1; gsub(/"/, "", id)
    name = $0; sub(/.*label = "/, "", name); sub(/".*/, "", name)
    shape = $0; sub(/.*shape = /, "", shape); sub(/ .*/, "", shape)
    label[id] = name
    library[id] = shape != "egg" && shape != "box"
    next
  }
  # "node3" -> "node4" [ style = dashed ] // zem_base -> zem_kit_app
  /^ *"node[0-9]+" -> "node[0-9]+"/ {
    from = $1; to = $3; gsub(/"/, "", from); gsub(/"/, "", to)
    kind = "PUBLIC"
    if ($0 ~ /style = dashed/) kind = "INTERFACE"
    if ($0 ~ /style = dotted/) kind = "PRIVATE"
    edges[++edgeCount] = from SUBSEP to SUBSEP kind
  }
  function ours(id) { return library[id] && label[id] ~ /^zem_/ && label[id] !~ /^zem_test_/ }
  # 0 for names outside the order; never adds them to it.
  function rankOf(name) { return (name in rank) ? rank[name] : 0 }
  function fail(text) { print "layers: " text > "/dev/stderr"; failed = 1 }
  # Everything a target reaches through libraries.
  function reach(id, seen,   e, parts) {
    for (e = 1; e <= edgeCount; e++) {
      split(edges[e], parts, SUBSEP)
      if (parts[1] == id && library[parts[2]] && !(parts[2] in seen)) {
        seen[parts[2]] = 1
        reach(parts[2], seen)
      }
    }
  }
  END {
    for (id in label) {
      if (ours(id) && !(label[id] in rank))
        fail(label[id] " has no place in the order of tools/check-layers.sh")
    }
    for (e = 1; e <= edgeCount; e++) {
      split(edges[e], parts, SUBSEP)
      a = label[parts[1]]; b = label[parts[2]]
      if (!ours(parts[1]) || !ours(parts[2]))
        continue
      printf "%d %-18s -> %-18s %s\n", rankOf(a), a, b, parts[3]
      if (rankOf(a) > 0 && rankOf(b) > 0 && rankOf(a) <= rankOf(b))
        fail("upward: " a " -> " b)
    }
    for (id in label) {
      if (label[id] !~ /^test_kit_/)
        continue
      split("", seen)
      reach(id, seen)
      for (other in seen) {
        if (rankOf(label[other]) > rankOf("zem_kit_interface"))
          fail("kit test " label[id] " reaches " label[other])
      }
    }
    exit failed
  }
' "$dot" | sort -n -k1,1 -k2,2 | cut -d' ' -f2- || status=1

# An include that climbs out of its folder finds headers no link allows.
if [ "$mode" = build ]; then
  climbing=$(git ls-files '*.cpp' '*.h' | xargs grep -nE '^\s*#\s*include\s*[<"][^>"]*\.\./' || true)
  if [ -n "$climbing" ]; then
    echo "layers: includes through ../ bypass the include roots:" >&2
    echo "$climbing" >&2
    status=1
  fi
fi

if [ "$status" -eq 0 ]; then
  echo "layers: no edge points up ($dot)"
fi
exit "$status"
