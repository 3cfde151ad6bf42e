# SPDX-License-Identifier: MIT

# Bash completion of tesselrun: its options, the words of the options with fixed choices, PNG
# pictures after -i, palette names or files after -palette, any file after -o and -charset-in
# (fonts come as .64c, .bin, .chr, ...). Installed as
# share/bash-completion/completions/tesselrun. The options are those of "tesselrun -h" and the
# words those the program accepts: the tests "docs" (scripts/check-docs.sh) and
# "CliCompletion.*" fail when they differ.

_tesselrun_options="-i -s -g -bg -mc0 -mc1 -bg1 -bg2 -bg3 -palette -nchars -unrestricted -d -f
    -asm -o -crop -fit -size -aspect -filter -1to1 -optimise -inline -compress -c64 -c64-border
    -delay -img -h -version --version -charset-in -reserve -char-colour -tiles
    -ntiles"

# Offers the words that start as the current word does, in the letter case it started in
# (the program takes them in any case).
_tesselrun_words() {
    local cur=$1 words=$2
    case $cur in
    [[:upper:]]*) words=${words^^} ;;
    [[:lower:]]*) words=${words,,} ;;
    esac
    local IFS=$'\n'
    COMPREPLY+=($(compgen -W "${words//[[:space:]]/$'\n'}" -- "$cur"))
}

# Offers the files whose names match one of the patterns, and the folders to look in.
_tesselrun_files() {
    local cur=$1 pattern
    shift
    local IFS=$'\n'
    for pattern; do
        COMPREPLY+=($(compgen -f -X "!$pattern" -- "$cur"))
    done
    COMPREPLY+=($(compgen -d -- "$cur"))
    compopt -o filenames 2>/dev/null
}

_tesselrun() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    case $prev in
    -i) _tesselrun_files "$cur" '*.[pP][nN][gG]' ;;
    -palette)
        _tesselrun_words "$cur" "pepto pepto-ntsc colodore vice-colodore deekay ptoing"
        _tesselrun_files "$cur" '*.[vV][pP][lL]' '*.[gG][pP][lL]' '*.[tT][xX][tT]'
        ;;
    -s) _tesselrun_words "$cur" "MC HI ECM" ;;
    -g) _tesselrun_words "$cur" "true false" ;;
    -d) _tesselrun_words "$cur" "none floyd atkinson diffuse levenshtein" ;;
    -f) _tesselrun_words "$cur" "b t ctm ctm8 petmate" ;;
    -asm) _tesselrun_words "$cur" "kick acme 64tass ca65 c" ;;
    -fit) _tesselrun_words "$cur" "none fit fill stretch" ;;
    -aspect) _tesselrun_words "$cur" "square pal ntsc" ;;
    -filter) _tesselrun_words "$cur" "smooth nearest" ;;
    -size) _tesselrun_words "$cur" "320x200" ;;
    -tiles) _tesselrun_words "$cur" "2x2 3x3 4x4" ;;
    -bg | -mc0 | -mc1 | -bg1 | -bg2 | -bg3 | -c64-border)
        _tesselrun_words "$cur" "$(echo {0..15})"
        ;;
    -o | -charset-in)
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
        ;;
    -nchars | -ntiles | -crop | -delay | -reserve) ;; # a number or numbers: nothing to offer
    *) _tesselrun_words "$cur" "$_tesselrun_options" ;;
    esac
}

complete -F _tesselrun tesselrun
