#!/usr/bin/env python3
"""Reads the requests the web stand-in recorded (requests.jsonl) as the
service's XML parser sees them (xml.dom.minidom keeps the prefixes): for
each request its path, "SOAPAction" and "Content-Type", the envelope's
declarations, the body's encoding style, the operation element and every
parameter below it with its namespace, attributes and text."""
import json
import sys
from xml.dom import minidom


def ns(node):
    return "{%s}" % (node.namespaceURI or "")


def attributes(element):
    out = []
    for i in range(element.attributes.length):
        a = element.attributes.item(i)
        if a.name == "xmlns" or a.name.startswith("xmlns:"):
            continue
        out.append("%s%s=%s" % (a.name, ns(a), a.value))
    return " ".join(sorted(out))


def text(element):
    return "".join(c.data for c in element.childNodes if c.nodeType == c.TEXT_NODE)


def show(element, depth):
    children = [c for c in element.childNodes if c.nodeType == c.ELEMENT_NODE]
    line = "  " * depth + element.tagName + ns(element)
    if element.attributes.length:
        shown = attributes(element)
        if shown:
            line += " " + shown
    if not children:
        line += " [" + text(element) + "]"
    print(line)
    for c in children:
        show(c, depth + 1)


for record in open(sys.argv[1], encoding="utf-8"):
    r = json.loads(record)
    headers = {k.lower(): v for k, v in r["headers"].items()}
    print("%s %s SOAPAction=%s Content-Type=%s" % (r["method"], r["path"], headers.get("soapaction"),
                                                  headers.get("content-type")))
    envelope = minidom.parseString(r["body"].encode("utf-8")).documentElement
    declared = sorted("%s=%s" % (envelope.attributes.item(i).name, envelope.attributes.item(i).value)
                      for i in range(envelope.attributes.length))
    print("envelope " + envelope.tagName + ns(envelope) + " " + " ".join(declared))
    body = [c for c in envelope.childNodes if c.nodeType == c.ELEMENT_NODE][0]
    print("body " + body.tagName + ns(body) + (" " + attributes(body) if attributes(body) else ""))
    for operation in [c for c in body.childNodes if c.nodeType == c.ELEMENT_NODE]:
        show(operation, 1)
