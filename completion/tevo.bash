# bash completion for tevo: its options, and a settings file's name after
# -c and --config (abbreviated or grouped too, as tevo reads them).

_tevo_options='-n --dry-run --strict --accept-file --wait= -c --config= --check -h --help -V --version --'

# Whether option word $1 takes the settings file's name as its value.
_tevo_takes_file() {
  [[ $1 =~ ^-[nhV]*c$ ]] || [[ ${#1} -ge 4 && --config == "$1"* ]]
}

# Whether option word $1 takes a number of seconds.
_tevo_takes_seconds() {
  [[ ${#1} -ge 3 && --wait == "$1"* ]]
}

_tevo() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev='' i
  COMPREPLY=()
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # After "--" tevo takes nothing, unless that "--" is an option's value.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]] &&
      ! _tevo_takes_file "${COMP_WORDS[i - 1]}" &&
      ! _tevo_takes_seconds "${COMP_WORDS[i - 1]}"; then
      return 0
    fi
  done
  # With "=" among the word breaks (bash's default), "--config=a" comes as
  # the words "--config", "=" and "a".
  if [[ $cur == = ]]; then
    cur=''
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    # Without it, the word is whole.
    prev=${cur%%=*}
    cur=${cur#*=}
    if _tevo_takes_file "$prev"; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -P "$prev=" -- "$cur")
    fi
    return 0
  fi
  if _tevo_takes_file "$prev"; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif _tevo_takes_seconds "$prev"; then
    return 0
  elif [[ -z $cur || $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$_tevo_options" -- "$cur")
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] &&
      compopt -o nospace 2>/dev/null
  fi
  return 0
}

complete -F _tevo tevo
