# fish completion for pagelark-cli

set -l commands books book search export sync help metadata backup diagnostics stats

function __pagelark_cli_backup_action
    set -l tokens (commandline -opc)
    contains -- backup $tokens; or return 1
    for action in status merge save-copy import
        contains -- $action $tokens; and return 1
    end
    return 0
end

function __pagelark_cli_backup_is
    set -l tokens (commandline -opc)
    contains -- backup $tokens; and contains -- $argv[1] $tokens
end

complete -c pagelark-cli -f

# Commands
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a books -d "List the books that have highlights or notes"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a book -d "Show one book's highlights and notes"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a search -d "Find highlights and notes across the library"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a export -d "Export one book or every book"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a sync -d "Keep a folder of Markdown notes in step"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a help -d "Search the user guide's topics"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a metadata -d "Look up publication details"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a backup -d "Backup status, merge, copy or import"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a diagnostics -d "Count what is in the databases"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -a stats -d "Show the library's statistics"

# Options of every command
complete -c pagelark-cli -l data-folder -x -a "(__fish_complete_directories)" -d "Read a copied Apple Books Documents folder"
complete -c pagelark-cli -l no-backup -d "Do not merge the load into the backup"
complete -c pagelark-cli -s h -l help -d "Show help"
complete -c pagelark-cli -n "not __fish_seen_subcommand_from $commands" -l version -d "Show the version"

# Where to read the library
complete -c pagelark-cli -n "not __fish_seen_subcommand_from help metadata backup diagnostics" -l source -x -a "live backup" -d "Read Apple Books (live) or the backup"
complete -c pagelark-cli -n "__fish_seen_subcommand_from books book search stats export" -l include-orphans -d "Include annotations whose book is missing"
complete -c pagelark-cli -n "__fish_seen_subcommand_from books book search help metadata diagnostics stats" -l json -d "Print JSON"

# books
complete -c pagelark-cli -n "__fish_seen_subcommand_from books" -l annotations -d "With --json: include the annotations"
complete -c pagelark-cli -n "__fish_seen_subcommand_from books" -l search -x -d "Only books whose title or author contains TEXT"
complete -c pagelark-cli -n "__fish_seen_subcommand_from books" -l genre -x -d "Only books of this genre"
complete -c pagelark-cli -n "__fish_seen_subcommand_from books" -l sort -x -a "mostRecent oldest annotationCount annotationCountAsc title titleDesc author authorDesc totalWords totalWordsAsc" -d "Order of the books"

# export
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l book -x -d "Export the book with this asset ID"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l all -d "Export every book into one file"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l format -x -a "markdown text csv json html md txt" -d "Export format"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -s o -l output -r -F -d "Write to FILE"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l chapters -d "Add each annotation's chapter"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l search -x -d "Books (--all) or annotations (--book) containing TEXT"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export; and __fish_contains_opt book" -l sort -x -a "dateNewest dateOldest textAZ textZA" -d "Order of the annotations"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export; and not __fish_contains_opt book" -l sort -x -a "mostRecent oldest annotationCount annotationCountAsc title titleDesc author authorDesc totalWords totalWordsAsc" -d "Order of the books"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l genre -x -d "With --all: only books of this genre"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l type -x -a "highlight note note-with-highlight" -d "With --book: only this kind"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l since -x -a "7 30 90 365" -d "With --book: only the last DAYS days"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l hide-copied -d "With --book: leave out copied highlights"
complete -c pagelark-cli -n "__fish_seen_subcommand_from export" -l iso-dates -d "With --format csv: ISO 8601 dates"

# sync
complete -c pagelark-cli -n "__fish_seen_subcommand_from sync" -l template -r -F -d "Write with this ctemplate template"
complete -c pagelark-cli -n "__fish_seen_subcommand_from sync; and not __fish_seen_argument -l template" -x -a "(__fish_complete_directories)" -d "Notes folder"

# help
complete -c pagelark-cli -n "__fish_seen_subcommand_from help" -l full -d "Print the whole text of the topics"

# metadata
complete -c pagelark-cli -n "__fish_seen_subcommand_from metadata" -l all -d "Look up every book"
complete -c pagelark-cli -n "__fish_seen_subcommand_from metadata" -l retry-missing -d "With --all: retry books without metadata"
complete -c pagelark-cli -n "__fish_seen_subcommand_from metadata" -l refresh -d "Ignore the cached record"

# backup
complete -c pagelark-cli -n __pagelark_cli_backup_action -a status -d "The backup's file, counts and last backup"
complete -c pagelark-cli -n __pagelark_cli_backup_action -a merge -d "Merge the library into the backup"
complete -c pagelark-cli -n __pagelark_cli_backup_action -a save-copy -d "Copy the backup file to PATH"
complete -c pagelark-cli -n __pagelark_cli_backup_action -a import -d "Merge a saved backup FILE into the backup"
complete -c pagelark-cli -n "__pagelark_cli_backup_is status" -l json -d "Print JSON"
complete -c pagelark-cli -n "__pagelark_cli_backup_is merge" -l include-orphans -d "Include annotations whose book is missing"
complete -c pagelark-cli -n "__pagelark_cli_backup_is save-copy" -F
