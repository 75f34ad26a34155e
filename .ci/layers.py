#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layer table of docs/ARCHITECTURE.md, checked: every #include "..." of a file under src/ or
include/ names a file of its own layer or of a layer it may include. Run from the top of a clone:
python3 .ci/layers.py. Prints each broken arrow and exits 1 when there is one."""
import pathlib
import re
import sys

# Each layer's folders (as an #include names them, from src/ or include/) and the layers it may
# include besides itself.
LAYERS = {
    "library": (("codec/", "pwscramble/"), ()),
    "platform": (("platform/",), ("library-digits",)),
    "shared": (("common/",), ("platform", "library")),
    "programs": (("tool/", "pwscramble-decode/", "pwscramble-encode/", "pwscramble-exec/"),
                 ("shared", "platform", "library")),
}
# The platform layer takes one file of the library: the format, for its digit values.
DIGITS = "codec/format.h"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(name):
    for layer, (folders, _) in LAYERS.items():
        if name.startswith(folders):
            return layer
    return None


def allowed(layer, target, name):
    if target == layer:
        return True
    below = LAYERS[layer][1]
    return target in below or (target == "library" and name == DIGITS and "library-digits" in below)


def main():
    broken = []
    files = [p for top in ("src", "include") for p in pathlib.Path(top).rglob("*")
             if p.suffix in (".c", ".h", ".cpp", ".hpp", ".in")]
    for path in sorted(files):
        own = layer_of(str(path.relative_to(path.parts[0])))
        if own is None:
            broken.append(f"{path}: in no layer of the table")
            continue
        for name in INCLUDE.findall(path.read_text(errors="replace")):
            target = layer_of(name)
            if target is None:
                # A file beside the includer, named without its folder.
                if (path.parent / name).exists():
                    continue
                broken.append(f"{path}: includes \"{name}\", which is in no layer")
            elif not allowed(own, target, name):
                broken.append(f"{path}: the {own} layer includes \"{name}\" of the {target} layer")
    for line in broken:
        print(f"layers: {line}", file=sys.stderr)
    if broken:
        return 1
    print(f"layers: {len(files)} files of src/ and include/ include only the layers below them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
