#!/usr/bin/env bash
# The layering check names every breach of its bad tree (an upward include,
# one through a shared header, one written with angle brackets that the
# include path resolves, platform code reaching the engine, an upward link
# and the cycle it closes) and passes its clean tree.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
check=$root/scripts/check-layering
data=$root/tests/data/layering
failed=0

out=$("$check" --root "$data/bad" 2>&1)
rc=$?
if [ $rc -ne 1 ]; then
  echo "bad tree: exit $rc, expected 1"
  failed=1
fi
for line in \
  'engine/core/Kernel.cpp includes "scene/SceneGraph.h": layer core reaches up to layer scene (engine/scene/SceneGraph.h)' \
  'engine/core/Log.cpp includes "scene/SceneGraph.h" through include/core/Value.h: layer core reaches up to layer scene' \
  'platform/win32/File.cpp includes "core/Kernel.h": layer platform reaches up to layer core' \
  'engine/core/CMakeLists.txt: engine_core (layer core) links engine_scene of layer scene' \
  'engine_core is in its own link closure: engine_core -> engine_scene -> engine_core' \
  'engine/scene/SceneNodes.cpp includes <landscape/Landscape.h>: layer scene reaches up to layer landscape (engine/landscape/Landscape.h)' \
  '7 breach(es)'; do
  if ! grep -qF -- "$line" <<<"$out"; then
    echo "bad tree: missing \"$line\" in:"
    echo "$out"
    failed=1
  fi
done

out=$("$check" --root "$data/good" 2>&1)
rc=$?
if [ $rc -ne 0 ]; then
  echo "good tree: exit $rc, expected 0:"
  echo "$out"
  failed=1
fi

[ $failed -eq 0 ] && echo "check-layering: bad and good trees judged as expected"
exit $failed
