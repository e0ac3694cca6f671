# bash completion for quarvex-id
_quarvex_id() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        -n|--candidates|-j|--jobs)
            return ;;
        --defs)
            COMPREPLY=($(compgen -f -X '!*.qpk' -- "$cur") $(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null
            return ;;
        -f|--files-from)
            COMPREPLY=($(compgen -f -- "$cur"))
            compopt -o filenames 2>/dev/null
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-n --candidates --json --mime-type -b --brief --ext-check
            -r --recursive -f --files-from -0 --null -j --jobs --defs --no-user-defs --md5
            --version -h --help' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}
complete -F _quarvex_id quarvex-id
