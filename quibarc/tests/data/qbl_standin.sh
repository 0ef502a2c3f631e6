#!/bin/sh
# Stand-in for the compiler proper: records its arguments and its configuration file, checks
# that it was given one, and writes the preprocessed text it reads as the output file.
rec="${QBL_RECORD:?}"
printf '%s\n' "$@" > "$rec.args"
cfg=""
while [ $# -gt 0 ]; do
  case "$1" in
    -C) [ -z "$cfg" ] && cfg="$2"; shift 2 ;;
    *) shift ;;
  esac
done
[ -f "$cfg" ] || { echo "stand-in: no configuration file" >&2; exit 9; }
cp "$cfg" "$rec.config"
out=$(sed -n 's/^out://p' "$cfg")
{ echo "#! qvx stand-in"; cat; } > "$out"
[ -n "$QBL_KILL" ] && kill -9 $$
exit "${QBL_EXIT:-0}"
