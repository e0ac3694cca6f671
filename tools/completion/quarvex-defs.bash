# bash completion for quarvex-defs
_quarvex_defs() {
    local cur prev cmd
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    cmd=${COMP_WORDS[1]}
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W 'build learn publish --help --version' -- "$cur"))
        return
    fi
    case $prev in
        --src)
            COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null; return ;;
        --out|--model|--package)
            COMPREPLY=($(compgen -f -- "$cur")); compopt -o filenames 2>/dev/null; return ;;
    esac
    if [[ $cur == -* ]]; then
        case $cmd in
            build) COMPREPLY=($(compgen -W '--src --out --model --user --help' -- "$cur")) ;;
            publish) COMPREPLY=($(compgen -W '--package --help' -- "$cur")) ;;
            *) COMPREPLY=($(compgen -W '--help' -- "$cur")) ;;
        esac
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}
complete -F _quarvex_defs quarvex-defs
