#!/usr/bin/env bash
# Fails when a source folder includes from a layer above it:
#   app → operations → wallet → primitives, and wallet/runtime below wallet/ui.
# Tests, benchmarks, fuzzers and the desktop program may include anything.
# Prints every offending line as file:line: text.
set -euo pipefail

cd "$(dirname "$0")/.."

# folder, then the include prefixes it must not use
rules=(
  "primitives wallet/ operations/ app/"
  "wallet operations/ app/"
  "operations app/"
  "wallet/runtime wallet/ui/"
)

status=0
for rule in "${rules[@]}"; do
  read -r folder forbidden <<< "$rule"
  [ -d "$folder" ] || continue
  # One alternation of the forbidden prefixes, quoted or angled, and any
  # include climbing out with "../", which would slip past the prefixes.
  pattern=$(printf '%s\n' $forbidden | sed 's/[.]/\\./g' | paste -sd'|')
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](($pattern)|(.*\\.\\./))"
  offences=$(grep -rnE "$pattern" "$folder" \
      --include='*.h' --include='*.hpp' --include='*.c' --include='*.cc' --include='*.cpp' --include='*.in' \
    || true)
  if [ -n "$offences" ]; then
    echo "$folder/ may not include ${forbidden// /, } (nor climb out with ../):"
    printf '%s\n' "$offences" | sed 's/^/  /'
    status=1
  fi
done

if [ "$status" -ne 0 ]; then
  echo "Layer check failed: each folder includes only from the layers below it." >&2
else
  echo "Layer check passed."
fi
exit "$status"
