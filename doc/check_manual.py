#!/usr/bin/env python3
"""Checks the user manuals in doc/manual against the programs.

- Every picture a manual names exists.
- Every menu path a manual names in bold (**File > Save**) is an item of the program's menus, read from
  where the program takes them: Fenmark's command table, Pondra's menu resources in each language,
  Quorvex's command table with its language files and the menus its main window builds.
- Every item of each program's menus is explained in each of its manuals.

Usage: check_manual.py SOURCE_DIR
"""

import re
import sys
from pathlib import Path

MANUALS = {
    "fenmark": {"en": "fenmark.md", "zh": "fenmark.zh_CN.md"},
    "pondra": {"en": "pondra.md", "zh": "pondra.zh_CN.md"},
    "quorvex": {"en": "quorvex.md", "zh": "quorvex.zh_CN.md"},
}


def normalise(text):
    """A menu text as a reader sees it: no mnemonic, no shortcut, no trailing dots."""
    text = text.split("\t")[0]
    text = re.sub(r"\(&\w\)", "", text)
    text = text.replace("&", "")
    text = re.sub(r"(\.\.\.|…)$", "", text.strip())
    return re.sub(r"\s+", " ", text).strip()


# ---- Fenmark: the command table and the menu layouts in fenmark/core/src/commands.cpp ----


def fenmark_menus(source):
    code = (source / "fenmark/core/src/commands.cpp").read_text(encoding="utf-8")
    commands = {}
    for m in re.finditer(r'\{C::(\w+), "(\w+)", "([^"]*)", "([^"]*)", "([^"]*)"(?:, (true|false))?(?:, (true|false))?\}',
                         code):
        name, text, visible = m.group(1), m.group(3), m.group(7) != "false"
        commands[name] = (text, visible)
    if not commands:
        raise SystemExit("fenmark: no command table found")

    def layout(array):
        m = re.search(r"constexpr LayoutEntry " + array + r"\[\] = \{(.*?)\};", code, re.S)
        if not m:
            raise SystemExit(f"fenmark: layout {array} not found")
        items = []
        for entry in re.finditer(r'\{C::(\w+)(?:, "([^"]*)")?(?:, (?:nullptr|"[^"]*"), (true))?\}', m.group(1)):
            name, caption, hidden = entry.groups()
            text, visible = commands[name]
            if visible and not hidden:
                items.append(normalise(caption or text))
        return items

    menus = {}
    bar = re.search(r"constexpr MenuLayout kMenuBar\[\] = \{(.*?)\};", code, re.S).group(1)
    for m in re.finditer(r'\{"\w+", "([^"]*)", (\w+)\}', bar):
        menus[normalise(m.group(1))] = layout(m.group(2))
    # The pop-up menus have no title on screen; the manuals name them so.
    pop_ups = {"Test list menu": "kGridMenu", "Chart menu": "kChartPopup"}
    paths = {(title, item) for title, items in menus.items() for item in items}
    for title, array in pop_ups.items():
        paths |= {(title, item) for item in layout(array)}
    chinese_titles = {"Test list menu": "测试列表菜单", "Chart menu": "曲线菜单"}
    # Fenmark's windows are English only: the Chinese manual names the same items, pop-ups by Chinese names.
    zh = {tuple(chinese_titles.get(p[0], p[0]) if i == 0 else s for i, s in enumerate(p)) for p in paths}
    return {"en": paths, "zh": zh}


# ---- Pondra: the bundles' menu resources ----


def read_menu_file(path):
    paths, stack = set(), []
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        if line.startswith("POPUP "):
            stack.append(normalise(line[6:]))
        elif line == "END":
            stack.pop()
        elif line.startswith("ITEM "):
            text = line.split(" ", 2)[2]
            paths.add(tuple(stack) + (normalise(text),))
    return paths


def pondra_menus(source):
    result = {}
    for language, folder in (("en", "english"), ("zh", "chinese")):
        paths = set()
        for menu in sorted((source / "pondra/resources" / folder / "menus").glob("*.menu")):
            paths |= read_menu_file(menu)
        if not paths:
            raise SystemExit(f"pondra: no menus in {folder}")
        result[language] = paths
    return result


# ---- Quorvex: command texts, their translations and the menus the main window builds ----


def quorvex_menus(source):
    table = (source / "quorvex/core/src/commands.cpp").read_text(encoding="utf-8")
    texts = {m.group(1): m.group(2).encode().decode("unicode_escape")
             for m in re.finditer(r'\{C::(\w+),\s*"([^"]*)"', table)}
    frame = (source / "quorvex/ui/main_frame.cpp").read_text(encoding="utf-8")
    body = re.search(r"void CMainFrame::CreateMenus\(\) \{(.*?)\n\}", frame, re.S).group(1)
    english = {}
    variables = {}
    for m in re.finditer(r'(?:(\w+)\s*=\s*)?(?:QMenu\*\s*(\w+)\s*=\s*)?AddMenu\((\w+), "([^"]*)",\s*\{([^}]*)\}\)', body, re.S):
        assigned = m.group(1) or m.group(2)
        parent, title, items = m.group(3), m.group(4), m.group(5)
        path = (title,) if parent == "nullptr" else variables[parent] + (title,)
        if assigned:
            variables[assigned] = path
        english[path] = [name for name in re.findall(r"C::(\w+)", items) if name != "None" and name != "gap"]
    for m in re.finditer(r"(\w+)->addAction\(Action\(C::(\w+)\)\)", body):
        english[variables[m.group(1)]].append(m.group(2))
    if not english:
        raise SystemExit("quorvex: no menus found")
    # Items the window adds beside the command table: actions with texts of their own, choice submenus.
    own_texts = dict(re.findall(r'(\w+)->setText\(Tr\("([^"]*)"\)\)', frame))
    choice_titles = dict(re.findall(r'(\w+) =\s*new CChoiceMenu\(language_,\s*"([^"]*)"', body))
    extra = {}
    for menu, action in re.findall(r"(\w+)->insertAction\(Action\(C::\w+\),\s*(\w+)\)", body):
        if menu in variables and action in own_texts:
            extra.setdefault(variables[menu], []).append(own_texts[action])
    for menu, submenu in re.findall(r"(\w+)->addMenu\((\w+)\)", body):
        if menu in variables and submenu in choice_titles:
            extra.setdefault(variables[menu], []).append(choice_titles[submenu])

    translations = {}
    ini = (source / "quorvex/app/Language/Chinese_Simplified.ini").read_text(encoding="utf-8")
    for line in ini.splitlines():
        if "=" in line:
            key, value = line.rstrip("\r").split("=", 1)
            translations[key] = value

    def paths_in(translate):
        paths = set()
        for menu, names in english.items():
            titles = tuple(normalise(translate(t)) for t in menu)
            for name in names:
                paths.add(titles + (normalise(translate(texts[name])),))
        for menu, items in extra.items():
            titles = tuple(normalise(translate(t)) for t in menu)
            for item in items:
                paths.add(titles + (normalise(translate(item)),))
        # Filled in at run time: the languages found (a submenu of View).
        paths.add((normalise(translate("&View")), normalise(translate("&Language"))))
        return paths

    return {"en": paths_in(lambda t: t), "zh": paths_in(lambda t: translations.get(t, t))}


# ---- The manuals ----

BOLD = re.compile(r"\*\*(.+?)\*\*", re.S)
PICTURE = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")


def named_paths(text):
    # A path may be broken across two lines of the manual's source.
    spans = (re.sub(r"\s*\n\s*", " ", m.group(1)) for m in BOLD.finditer(text))
    return [tuple(normalise(s) for s in span.split(" > ")) for span in spans if " > " in span]


def matches(named, item):
    """A named path stands for an item when it is the item's whole path or its end (a submenu and item)."""
    return len(named) >= 2 and len(named) <= len(item) and item[len(item) - len(named):] == named


def check(source):
    manual_dir = source / "doc/manual"
    menus = {"fenmark": fenmark_menus(source), "pondra": pondra_menus(source), "quorvex": quorvex_menus(source)}
    problems = []
    checked_paths = checked_pictures = 0
    for program, files in MANUALS.items():
        for language, name in files.items():
            path = manual_dir / name
            if not path.exists():
                problems.append(f"{name}: missing")
                continue
            text = path.read_text(encoding="utf-8")
            for picture in PICTURE.findall(text):
                checked_pictures += 1
                if not (manual_dir / picture).is_file():
                    problems.append(f"{name}: picture {picture} does not exist")
            items = menus[program][language]
            named = named_paths(text)
            # A submenu may be named too.
            submenus = {item[:n] for item in items for n in range(2, len(item))}
            for path_named in named:
                checked_paths += 1
                if not any(matches(path_named, item) for item in items | submenus):
                    problems.append(f"{name}: {' > '.join(path_named)} is no menu item of {program}")
            for item in sorted(items):
                if not any(matches(n, item) for n in named):
                    problems.append(f"{name}: the menu item {' > '.join(item)} is not explained")
    for problem in problems:
        print(problem)
    print(f"{checked_paths} menu paths and {checked_pictures} pictures named in {sum(len(f) for f in MANUALS.values())} "
          f"manuals; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(check(Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)))
