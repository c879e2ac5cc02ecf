#!/usr/bin/env python3
"""The manual page and the bash, zsh and fish completions know every command and option that
pagelark-cli's own --help lists, and the completions offer them where the program takes them.

Usage: check_cli_reference.py PAGELARK_CLI MAN_PAGE_SOURCE BASH ZSH FISH
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

cli, man_page, bash_file, zsh_file, fish_file = sys.argv[1:6]
failures = []


def run(*args):
    env = dict(os.environ, PAGELARK_PROFILE_DIR=profile, LC_ALL="C.UTF-8")
    return subprocess.run([cli, *args], capture_output=True, text=True, env=env, timeout=60).stdout


def options_in(help_text):
    """The options of a QCommandLineParser help text: the first column of its option lines."""
    found = set()
    for line in help_text.splitlines():
        column = re.match(r"^\s+(-\S.*?)(?:\s{2,}|$)", line)
        if column:
            found.update(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", column.group(1)))
    return found


profile = tempfile.mkdtemp(prefix="pagelark-cli-reference-")
try:
    top = run("--help")
    commands = re.findall(r"^  ([a-z][a-z-]+)\s", top.split("Commands:")[1].split("\n\n")[0], re.M)
    common = set(re.findall(r"^  (--[a-z-]+)", top.split("Common options:")[1], re.M))
    if not commands or "--version" not in common:
        failures.append(f"could not read the commands and common options from --help:\n{top}")

    # (words before the option, options the program takes there)
    places = [((), common)]
    sort_orders = set()
    for command in commands:
        text = run(command, "--help")
        usage = re.search(rf"Usage: pagelark-cli {command} ([a-z-]+(?:\|[a-z-]+)+)", text)
        if usage:
            for action in usage.group(1).split("|"):
                places.append(((command, action), options_in(run(command, action, "--help"))))
        else:
            places.append(((command,), options_in(text)))
        sort_orders.update(re.findall(r"\((\w+)\)", text.split("--sort")[1]) if "--sort" in text else [])

    man = open(man_page, encoding="utf-8").read().replace("\\-", "-")
    zsh = open(zsh_file, encoding="utf-8").read()
    fish = open(fish_file, encoding="utf-8").read()
    for words, options in places:
        for word in words:
            for name, text in (("man page", man), ("zsh completion", zsh), ("fish completion", fish)):
                if not re.search(rf"(?<![\w-]){re.escape(word)}(?![\w-])", text):
                    failures.append(f"{name} does not know '{word}'")
        for option in options:
            for name, text in (("man page", man), ("zsh completion", zsh)):
                if option not in text:
                    failures.append(f"{name} does not know {option} ({' '.join(words) or 'pagelark-cli'})")

    # Completions as each shell offers them, after the same words.
    def bash_offers(words):
        line = ["pagelark-cli", *words]
        script = (
            f"source '{bash_file}'\n"
            f"COMP_WORDS=({' '.join(repr(w) for w in line)})\n"
            f"COMP_CWORD={len(line) - 1}\n"
            "_pagelark_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n")
        return set(subprocess.run(["bash", "-c", script], capture_output=True, text=True, timeout=30).stdout.split())

    def fish_offers(words):
        line = " ".join(["pagelark-cli", *words])
        out = subprocess.run(["fish", "--no-config", "-c", f"source '{fish_file}'; complete -C'{line}'"],
                             capture_output=True, text=True, timeout=30).stdout
        return {entry.split("\t")[0] for entry in out.splitlines()}

    shells = [("bash", bash_offers)]
    if shutil.which("fish"):
        shells.append(("fish", fish_offers))
    else:
        failures.append("fish is not installed (scripts/setup installs it)")
    for shell, offers in shells:
        if not set(commands) <= offers([""]):
            failures.append(f"{shell} does not offer every command: {sorted(set(commands) - offers(['']))}")
        for words, options in places:
            long_options = {o for o in options if o.startswith("--")}
            missing = long_options - offers([*words, "--"])
            if missing:
                failures.append(f"{shell} does not offer {sorted(missing)} after '{' '.join(words)}'")
        if not sort_orders <= offers(["books", "--sort", ""]):
            failures.append(f"{shell} does not offer every sort order: {sorted(sort_orders)}")
        if not {"live", "backup"} <= offers(["books", "--source", ""]):
            failures.append(f"{shell} does not offer the sources after --source")
        if not {"markdown", "text", "csv"} <= offers(["export", "--format", ""]):
            failures.append(f"{shell} does not offer the formats after --format")

    if shutil.which("zsh"):
        check = subprocess.run(["zsh", "-n", zsh_file], capture_output=True, text=True)
        if check.returncode != 0:
            failures.append(f"zsh completion does not parse: {check.stderr}")
    else:
        failures.append("zsh is not installed (scripts/setup installs it)")
finally:
    shutil.rmtree(profile, ignore_errors=True)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
