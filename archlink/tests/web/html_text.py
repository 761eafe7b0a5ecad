#!/usr/bin/env python3
"""The text of a page's body as Python's html.parser reads it: the data of
everything inside <body>, without script and style contents. Reads the page
from the file named by the first argument, writes UTF-8 to stdout."""
import sys
from html.parser import HTMLParser


class BodyText(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth = 0
        self.skip = 0
        self.text = []

    def handle_starttag(self, tag, attrs):
        if tag == "body":
            self.depth += 1
        elif tag in ("script", "style"):
            self.skip += 1

    def handle_endtag(self, tag):
        if tag == "body":
            self.depth -= 1
        elif tag in ("script", "style"):
            self.skip -= 1

    def handle_data(self, data):
        if self.depth > 0 and self.skip == 0:
            self.text.append(data)


parser = BodyText()
with open(sys.argv[1], encoding="utf-8") as f:
    parser.feed(f.read())
parser.close()
sys.stdout.buffer.write("".join(parser.text).encode("utf-8"))
