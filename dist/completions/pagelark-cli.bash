# bash completion for pagelark-cli                                  -*- shell-script -*-

_pagelark_cli()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="books book search export sync help metadata backup diagnostics stats"
    local common="--data-folder --no-backup --help --version"

    # Options that take a value: complete the value.
    case $prev in
        --data-folder)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        -o | --output | --template)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "markdown text csv json html md txt" -- "$cur"))
            return
            ;;
        --type)
            COMPREPLY=($(compgen -W "highlight note note-with-highlight" -- "$cur"))
            return
            ;;
        --since)
            COMPREPLY=($(compgen -W "7 30 90 365" -- "$cur"))
            return
            ;;
        --source)
            COMPREPLY=($(compgen -W "live backup" -- "$cur"))
            return
            ;;
        --sort)
            # export --book orders annotations; everything else orders books.
            if [[ " ${words[*]} " == *" export "* && " ${words[*]} " == *" --book "* ]]; then
                COMPREPLY=($(compgen -W "dateNewest dateOldest textAZ textZA" -- "$cur"))
                return
            fi
            COMPREPLY=($(compgen -W "mostRecent oldest annotationCount annotationCountAsc title titleDesc
                author authorDesc totalWords totalWordsAsc" -- "$cur"))
            return
            ;;
        --book | --search | --genre)
            return
            ;;
    esac

    # The command is the first word that is neither an option nor an option's value; for backup,
    # the action follows it.
    local command="" action="" i word
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        case $word in
            --data-folder | --source | --format | --sort | --book | --search | --genre | -o | --output | --type | \
                --since | --template)
                ((i++))
                ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=$word
                elif [[ $command == backup && -z $action ]]; then
                    action=$word
                fi
                ;;
        esac
    done

    local options
    case $command in
        "")
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$common" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            fi
            return
            ;;
        books) options="--source --include-orphans --json --annotations --search --genre --sort" ;;
        book) options="--source --include-orphans --json" ;;
        search) options="--source --include-orphans --json" ;;
        export)
            options="--source --book --all --format -o --output --include-orphans --search --sort --genre --type
                --since --hide-copied --iso-dates --chapters"
            ;;
        sync)
            if [[ $cur != -* ]]; then
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -d -- "$cur"))
                return
            fi
            options="--source --template"
            ;;
        help) options="--json --full" ;;
        metadata) options="--all --retry-missing --refresh --json" ;;
        diagnostics) options="--json" ;;
        stats) options="--source --include-orphans --json" ;;
        backup)
            case $action in
                "")
                    if [[ $cur != -* ]]; then
                        COMPREPLY=($(compgen -W "status merge save-copy import" -- "$cur"))
                        return
                    fi
                    ;;
                status) options="--json" ;;
                merge) options="--include-orphans" ;;
                save-copy | import)
                    if [[ $cur != -* ]]; then
                        compopt -o filenames 2>/dev/null
                        COMPREPLY=($(compgen -f -- "$cur"))
                        return
                    fi
                    ;;
            esac
            ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --data-folder --no-backup --help" -- "$cur"))
    fi
}
complete -F _pagelark_cli pagelark-cli

# ex: filetype=sh
