#!/usr/bin/env python3
"""Checks that the cookbook of a docs page shows what its recipe books play.

usage: cookbook_matches_page.py PAGE.md COOKBOOK_DIR

Each `### ` recipe under `## Cookbook` shows a picture pictures/cookbook/NAME.png; COOKBOOK_DIR has
NAME.json (the recipe's scene) and NAME.session. Every object of the recipe's indented JSON block must
be in the scene as shown: the same fields and components, its children among the scene object's
children (the scene may add objects the page leaves out, such as the printed paper). Every
`at ...` command the recipe's text quotes must be a line of the session.
"""
import json
import pathlib
import re
import sys


def recipes(page):
    text = page.read_text()
    section = text.split("\n## Cookbook\n", 1)[1].split("\n## ", 1)[0]
    for part in section.split("\n### ")[1:]:
        title, body = part.split("\n", 1)
        yield title.strip(), body


def code_block(body):
    lines, inside = [], False
    for line in body.split("\n"):
        if line.startswith("    "):
            lines.append(line[4:])
            inside = True
        elif inside and line.strip():
            break
    return "\n".join(lines)


def shown_in(shown, actual, where):
    """Raises when `shown` is not part of `actual`."""
    if isinstance(shown, dict) and isinstance(actual, dict):
        for key, value in shown.items():
            if key not in actual:
                raise ValueError(f"{where}.{key}: the scene has no such field")
            if key == "children":
                for child in value:
                    named = [c for c in actual[key] if c.get("name") == child.get("name")]
                    if not named:
                        raise ValueError(f"{where}/{child.get('name')}: not in the scene")
                    shown_in(child, named[0], f"{where}/{child.get('name')}")
            elif value != actual[key]:
                raise ValueError(f"{where}.{key}: the page shows {json.dumps(value)}, "
                                 f"the scene has {json.dumps(actual[key])}")
    elif shown != actual:
        raise ValueError(f"{where}: the page shows {json.dumps(shown)}, the scene has {json.dumps(actual)}")


def objects(tree):
    for o in tree:
        yield o
        yield from objects(o.get("children", []))


def check(title, body, page, cookbook):
    picture = re.search(r"!\[[^\]]*\]\(pictures/cookbook/([a-z_]+)\.png\)", body)
    if not picture:
        return [f"{title}: shows no picture pictures/cookbook/NAME.png"]
    name = picture.group(1)
    faults = []
    if not (page.parent / "pictures" / "cookbook" / f"{name}.png").exists():
        faults.append(f"{title}: pictures/cookbook/{name}.png is missing")
    scene = json.loads((cookbook / f"{name}.json").read_text())
    try:
        shown = json.loads("[" + code_block(body) + "]")
    except json.JSONDecodeError as e:
        return faults + [f"{title}: the recipe's JSON does not parse: {e}"]
    for i, o in enumerate(shown):
        candidates = [a for a in objects(scene["objects"]) if a.get("name") == o.get("name")]
        if not candidates:
            faults.append(f"{title}: object {o.get('name')} is not in {name}.json")
            continue
        try:
            shown_in(o, candidates[0], o.get("name"))
        except ValueError as e:
            faults.append(f"{title}: {name}.json: {e}")
    session = {" ".join(l.split("#")[0].split()) for l in (cookbook / f"{name}.session").read_text().splitlines()}
    flat = " ".join(body.split())
    for quoted in re.findall(r"`(at [^`]+)`", flat):
        if " ".join(quoted.split()) not in session:
            faults.append(f"{title}: `{quoted}` is not a line of {name}.session")
    return faults


def main():
    page, cookbook = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    faults, count = [], 0
    for title, body in recipes(page):
        count += 1
        faults += check(title, body, page, cookbook)
    for f in faults:
        print(f)
    if count == 0:
        print("no recipes under ## Cookbook")
        return 1
    print(f"{count} recipes checked")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
