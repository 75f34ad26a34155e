# SPDX-License-Identifier: MIT
# Bash completion of pwscramble-encode, pwscramble-decode and pwscramble-exec. One file, installed
# under each program's name in the folder from which bash-completion loads a command's
# completion when it is first needed; it uses none of bash-completion's own functions but
# _command_offset, where that is loaded, for the command that pwscramble-exec runs. The options
# offered are those that the program's own --help lists.

# The long options that "$1 --help" lists, "--name=" for one that takes a value.
_pwscramble_options() {
  "$1" --help 2>/dev/null |
    sed -n -e 's/^ *\(-[a-zA-Z], \)\{0,1\}\(--[a-z-]*=\{0,1\}\).*/\2/p'
}

_pwscramble() {
  local program=${COMP_WORDS[0]}
  # The words up to the cursor as the program will see them: bash cuts "--output=FILE" at the
  # "=", the program does not.
  local line=${COMP_LINE:0:COMP_POINT}
  local -a words
  read -r -a words <<<"$line"
  if [[ $line == *[[:space:]] || ${#words[@]} -eq 0 ]]; then
    words+=("")
  fi
  local last=$((${#words[@]} - 1))
  local cur=${words[last]} prev=${words[last - 1]:-}
  COMPREPLY=()

  if [[ ${program##*/} == pwscramble-exec ]]; then
    # The options end at the first word that is no option, or after "--": COMMAND.
    local i
    for ((i = 1; i < last; i++)); do
      case ${words[i]} in
        --) ((i++)); break ;;
        --env | --fd | --stdin) ((i++)) ;;
        -*) ;;
        *) break ;;
      esac
    done
    if ((i == last)) && [[ $cur != -* || ${words[i - 1]} == -- ]]; then
      mapfile -t COMPREPLY < <(compgen -c -- "$cur")
      return 0
    fi
    if ((i < last)); then
      # The command's own completion, where bash-completion is there to give it.
      if declare -F _command_offset >/dev/null; then
        _command_offset $((COMP_CWORD - (last - i)))
      else
        mapfile -t COMPREPLY < <(compgen -f -- "${cur##*=}")
      fi
      return 0
    fi
  fi

  # A value: after "--option=", after an option that takes the next word, or FILE after the
  # "NAME=" or "N=" of pwscramble-exec's --env and --fd.
  case $cur in
    --env=* | --fd=*)
      if [[ ${cur#*=} == *=* ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "${cur##*=}")
        compopt -o filenames 2>/dev/null
      fi
      return 0
      ;;
    --password-fd=*)
      return 0
      ;;
    --*=*)
      mapfile -t COMPREPLY < <(compgen -f -- "${cur#*=}")
      compopt -o filenames 2>/dev/null
      return 0
      ;;
  esac
  case $prev in
    --env | --fd)
      if [[ $cur == *=* ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "${cur#*=}")
        compopt -o filenames 2>/dev/null
      fi
      return 0
      ;;
    -o | --output | --verify | --stdin)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      compopt -o filenames 2>/dev/null
      return 0
      ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_pwscramble_options "$program")" -- "$cur")
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
      compopt -o nospace 2>/dev/null
    fi
    return 0
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  compopt -o filenames 2>/dev/null
  return 0
}

complete -F _pwscramble pwscramble-encode pwscramble-decode pwscramble-exec
