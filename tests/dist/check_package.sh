#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a scratch root and checks it as
# a user would meet it: both programs run from the unpacked tree on the bundled sample library,
# the desktop files pass their validators, and everything the package promises is in it.
#
# Usage: check_package.sh BUILD_DIR VERSION TEST_QM QMLIMPORTSCANNER QML_IMPORT_PATH SOURCE_DIR
set -euo pipefail
build=$1 version=$2 test_qm=$3 scanner=$4 qml_path=$5 source=$6
app_id=com.pagelark.Pagelark

work=$(mktemp -d /tmp/pagelark-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# The translation template: every translatable text, none translated.
cmake --build "$build" --target translation_template >/dev/null
template=$build/translations/pagelark.ts
if [ -s "$template" ] && python3 "$source/tests/dist/check_translation_template.py" "$template" >"$work/template.log"; then
    pass "translation template $template: $(tail -1 "$work/template.log")"
else
    fail "translation template $template is missing, lacks texts or holds translations: $(cat "$work/template.log")"
fi

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") \
    || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(echo "$work"/out/pagelark_"$version"_*.deb)
[ -f "$deb" ] || { echo "FAIL: no pagelark_${version}_*.deb made" >&2; exit 1; }
pass "built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
if grep -v '^\./usr/' "$work/contents" | grep -qv '^\./$'; then
    fail "files outside /usr: $(grep -v '^\./usr/' "$work/contents" | grep -v '^\./$' | tr '\n' ' ')"
fi

# Dependencies: the shared libraries (dpkg-shlibdeps) and every QML module the app loads.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6quick6 libsqlite3-0 libc6 qt6-qpa-plugins; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
while read -r module_path; do
    package=$(dpkg -S "$module_path/qmldir" 2>/dev/null | cut -d: -f1)
    [ -n "$package" ] || continue
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package (QML $module_path)"
done < <("$scanner" -rootPath "$source/src/app/qml" -importPath "$qml_path" \
    | python3 -c 'import json, sys; print("\n".join(e["path"] for e in json.load(sys.stdin) if e.get("path")))')
pass "Depends: $depends"

# Both programs, run from the unpacked tree with their own scratch profile.
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
export PAGELARK_PROFILE_DIR=$work/profile QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
unset LD_LIBRARY_PATH
mkdir -p "$HOME"
bin=$root/usr/bin
# Nothing from the build folder: a run path may only point next to the program ($ORIGIN).
for program in pagelark pagelark-cli; do
    runpath=$(readelf -d "$bin/$program" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
    if tr ':' '\n' <<<"$runpath" | grep -v '^$' | grep -qv '^\$ORIGIN'; then
        fail "$program has a run path outside the installation: $runpath"
    fi
done
[ "$("$bin/pagelark-cli" --version)" = "pagelark-cli $version" ] || fail "pagelark-cli --version: $("$bin/pagelark-cli" --version)"
[ "$("$bin/pagelark" --version 2>/dev/null)" = "Pagelark $version" ] || fail "pagelark --version: $("$bin/pagelark" --version 2>&1)"
sample=$root/usr/share/pagelark/sample-library/Documents
books=$("$bin/pagelark-cli" books --no-backup --data-folder "$sample") || fail "pagelark-cli books failed"
if grep -Eq '^[1-9][0-9]* books, [1-9][0-9]* annotations$' <<<"$books"; then
    pass "pagelark-cli books on the installed sample library: $(tail -1 <<<"$books")"
else
    fail "pagelark-cli books on the sample library printed: $books"
fi
# The installed template is the one the program writes with when given none.
template=$root/usr/share/pagelark/templates/book.md.tpl
[ -s "$template" ] || fail "no notes template"
"$bin/pagelark-cli" sync "$work/notes-default" --no-backup --data-folder "$sample" >/dev/null \
    && "$bin/pagelark-cli" sync "$work/notes-template" --template "$template" --no-backup --data-folder "$sample" >/dev/null \
    || fail "pagelark-cli sync failed on the sample library"
diff -r "$work/notes-default" "$work/notes-template" >/dev/null || fail "the installed template writes other notes"
pass "pagelark-cli sync with the installed template: $(ls "$work/notes-template" | wc -l) notes"
frame=$(timeout 60 "$bin/pagelark" --sample --quit-after-first-frame 2>"$work/app.log") \
    || { cat "$work/app.log" >&2; fail "pagelark --sample did not show the library"; }
if grep -Eq '^first frame with the library: [0-9]+ ms \([1-9][0-9]* books\)' <<<"$frame"; then
    pass "pagelark --sample from the unpacked tree: $frame"
else
    fail "pagelark --sample printed: $frame"
fi
# A translation installed beside the programs is used for the user's language.
mkdir -p "$root/usr/share/pagelark/translations"
cp "$test_qm" "$root/usr/share/pagelark/translations/"
said=$(LC_ALL= LANG=de_DE.UTF-8 LANGUAGE=de "$bin/pagelark" --data-folder "$work/nowhere" 2>&1) && status=0 || status=$?
if [ "$status" = 2 ] && grep -q "^Kein Ordner: $work/nowhere" <<<"$said"; then
    pass "installed German translation used: $said"
else
    fail "installed translation not used (exit $status): $said"
fi

# Desktop integration.
share=$root/usr/share
desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml
desktop-file-validate "$desktop" && pass "desktop-file-validate $app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 \
    && pass "appstreamcli validate --no-net $app_id.metainfo.xml" \
    || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "AppStream has no release $version"
grep -q "^Icon=$app_id$" "$desktop" || fail "the desktop entry does not name the icon $app_id"
[ -s "$share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256 512; do
    png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
    file "$png" | grep -q "PNG image data, $size x $size" || fail "icon ${size}x${size}: $(file "$png")"
done
pass "icons: scalable + 9 PNG sizes"

# Manual pages, rendered without a warning.
for page in pagelark pagelark-cli; do
    file=$share/man/man1/$page.1.gz
    rendered=$(MANWIDTH=80 man --warnings -l "$file" 2>"$work/man.log") || fail "man -l $page.1.gz failed"
    [ ! -s "$work/man.log" ] || fail "man $page warns: $(cat "$work/man.log")"
    grep -q -- '--version' <<<"$rendered" || fail "man $page does not show --version"
done
pass "man pages pagelark.1.gz, pagelark-cli.1.gz"

for completion in bash-completion/completions/pagelark-cli zsh/vendor-completions/_pagelark-cli \
    fish/vendor_completions.d/pagelark-cli.fish; do
    [ -s "$share/$completion" ] || fail "no completion $completion"
done
[ "$(bash -c "source '$share/bash-completion/completions/pagelark-cli'; complete -p pagelark-cli")" \
    = "complete -F _pagelark_cli pagelark-cli" ] || fail "the bash completion does not register itself"
pass "completions for bash, zsh and fish"

echo "package contents:"
grep -v '/$' "$work/contents" | sed 's|^\./|  /|'
exit $((failures > 0))
