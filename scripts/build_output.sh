# What a command shows of a build, sourced by ./arena (and by its test).

# show_build_output LABEL: the build's output as it comes, on stderr, without the lines of a
# build with nothing to do (the glob re-check, "no work to do"): a command prints build output
# only when it builds something, under LABEL. On a terminal the progress lines replace each
# other, as ninja's own do; compiler messages stay.
show_build_output() {
  local label=$1 line shown=0 progress=0 tty=0 width=80
  if [ -t 2 ]; then
    tty=1
    width=$(tput cols 2>/dev/null || echo 80)
  fi
  while IFS= read -r line; do
    case "$line" in
      "[0/"*"] Re-checking globbed directories..." | "ninja: no work to do.") continue ;;
    esac
    if [ $shown = 0 ]; then
      echo "arena: $label" >&2
      shown=1
    fi
    if [ $tty = 1 ] && [[ "$line" =~ ^\[[0-9]+/[0-9]+\]\  ]]; then
      printf '\r\033[K%s' "${line:0:width-1}" >&2
      progress=1
    else
      [ $progress = 1 ] && printf '\n' >&2
      progress=0
      printf '%s\n' "$line" >&2
    fi
  done
  [ $progress = 0 ] || printf '\n' >&2
}
