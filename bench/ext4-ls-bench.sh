#!/bin/bash
# ext4-ls-bench.sh [WORKDIR] [FILES]
# ext3-ls-bench.sh on an ext4 volume: FILES files (default 1000000), the best of RUNS (default 3).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
EXT_TYPE=ext4 RUNS="${RUNS:-3}" exec "$here/ext3-ls-bench.sh" "${1:-/tmp/keldrin-bench}" "${2:-1000000}"
