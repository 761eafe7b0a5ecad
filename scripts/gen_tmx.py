#!/usr/bin/env python3
"""Writes a translation file (TMX) of one language from a readable source.

The source is a JSON object:
  "language": "en-us"               the tuv language
  "prefix":   "ThumbSheet"          what every unit id starts with, then a dot
  "texts":    {"<id>": "text", ...} ids below the prefix
  "menus":    {"<menu id>": "<key>", ...}   (optional, with MENUS)
With MENUS, the language bundle source whose menus hold translation ids as
item texts, each menu named in "menus" must have a text for its every item
(under the key, then the item texts joined by dots): a missing one is an
error, so that the file cannot fall behind the menus.

usage: gen_tmx.py OUTPUT SOURCE [MENUS]
"""
import json
import os
import sys
from xml.sax.saxutils import escape, quoteattr


def menu_keys(items, key):
    for item in items:
        if item.get("separator"):
            continue
        own = key + "." + item["text"]
        yield own
        yield from menu_keys(item.get("items", []), own)


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    with open(argv[2], encoding="utf-8") as f:
        source = json.load(f)
    texts = source["texts"]
    if len(argv) == 4:
        with open(argv[3], encoding="utf-8") as f:
            menus = json.load(f)["menus"]
        missing = [k for menu, key in source.get("menus", {}).items()
                   for k in menu_keys(menus[menu], key) if k not in texts]
        if missing:
            sys.exit("%s: no text for %s" % (argv[2], ", ".join(missing)))
    language = quoteattr(source["language"])
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<tmx version="1.1">',
             '  <header creationtool="gen_tmx.py" creationtoolversion="1" segtype="phrase" o-tmf="none"'
             ' adminlang=%s srclang=%s datatype="plaintext"/>' % (language, language), "  <body>"]
    # One line a unit: a segment's text is all it holds, no blanks around it.
    for key, text in texts.items():
        lines.append("    <tu tuid=%s><tuv lang=%s><seg>%s</seg></tuv></tu>"
                     % (quoteattr(source["prefix"] + "." + key), language, escape(text)))
    lines += ["  </body>", "</tmx>", ""]
    partial = argv[1] + ".part"
    with open(partial, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    os.replace(partial, argv[1])


if __name__ == "__main__":
    main(sys.argv)
