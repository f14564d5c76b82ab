#!/bin/bash
# mirelo-tool modules writes both images as the program plays them, and the
# stand-alone player reads them without complaint and with the songs' shape.
set -euo pipefail
tool=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$tool" modules "$out/modules"
command -v openmpt123 > /dev/null || { echo "openmpt123 is not installed"; exit 1; }

check() {   # file channels orders patterns instruments samples
    local info
    info=$(openmpt123 --info "$out/modules/$1" 2>&1)
    if grep -qiE "warn|error|unable|fail" <<< "$info"; then
        echo "$1: openmpt123 complains:"; echo "$info"; exit 1
    fi
    for field in "Type.......: xm" "Channels...: $2" "Orders.....: $3" "Patterns...: $4" \
                 "Instruments: $5" "Samples....: $6"; do
        grep -qF "$field" <<< "$info" || { echo "$1: expected '$field' in:"; echo "$info"; exit 1; }
    done
}
check module1.xm 14 17 19 19 19
check module2.xm 12 25 25 31 16
echo "both modules read cleanly"
