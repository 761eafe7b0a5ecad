#!/usr/bin/env python3
"""Writes a word-processor report template (ODF text document) for the
report editors of control type 2: text form fields for the report sections
and the study values, a bookmark the template's macro writes into, and a
Basic library whose StartupScript marks that it ran.

Usage: make_word_template.py OUT.odt [--no-fields] [--max-length NAME=N ...]
       make_word_template.py OUT --shipped

--shipped writes the default document that word-processor profiles name
(data/RptWord.doc, an ODF text document under that name): the same fields,
no marker, and StartupScript and FinishScript that change nothing.
"""
import argparse
import zipfile
from xml.sax.saxutils import escape, quoteattr

FORMTEXT = "vnd.oasis.opendocument.field.FORMTEXT"

NS = (' xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
      ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
      ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
      ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
      ' xmlns:field="urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0"'
      ' xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"'
      ' xmlns:ooo="http://openoffice.org/2004/office"'
      ' xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0"'
      ' xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3"')

MACRO = """Sub StartupScript
    ThisComponent.getBookmarks().getByName("MacroMarker").getAnchor().setString("StartupScript ran")
End Sub

Sub FinishScript
    ThisComponent.getBookmarks().getByName("MacroMarker").getAnchor().setString("FinishScript ran")
End Sub
"""

SHIPPED_MACRO = """' The default profile runs these around filling in the study's values.
Sub StartupScript
End Sub

Sub FinishScript
End Sub
"""


def field(name, text="", max_length=0):
    params = ""
    if max_length:
        params = '<field:param field:name="MaxLength" field:value="%d"/>' % max_length
    return ('<field:fieldmark-start text:name=%s field:type="%s">%s</field:fieldmark-start>%s'
            '<field:fieldmark-end/>' % (quoteattr(name), FORMTEXT, params, escape(text)))


def content(with_fields, lengths, marker=True):
    paragraphs = []
    if with_fields:
        paragraphs += [
            "Patient: " + field("_00100010_", max_length=lengths.get("_00100010_", 0)),
            "Born: " + field("PatientBirthDate", max_length=lengths.get("PatientBirthDate", 0)),
        ]
        for n in (1, 2, 3):
            name = "ReportText%d" % n
            paragraphs += ["Report field #%d" % n, field(name, max_length=lengths.get(name, 0))]
    else:
        paragraphs.append("A report document without form fields.")
    if marker:
        paragraphs.append('Macro: <text:bookmark text:name="MacroMarker"/>')
    body = "".join("<text:p>%s</text:p>" % p for p in paragraphs)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content%s>'
            '<office:body><office:text>%s</office:text></office:body></office:document-content>' % (NS, body))


MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="Basic/script-lc.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="Basic/Standard/script-lb.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="Basic/Standard/Module1.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
"""

LIBRARIES = """<?xml version="1.0" encoding="UTF-8"?>
<library:libraries xmlns:library="http://openoffice.org/2000/library" xmlns:xlink="http://www.w3.org/1999/xlink">
 <library:library library:name="Standard" library:link="false"/>
</library:libraries>
"""

LIBRARY = """<?xml version="1.0" encoding="UTF-8"?>
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false" library:passwordprotected="false">
 <library:element library:name="Module1"/>
</library:library>
"""


def module(source):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<script:module xmlns:script="http://openoffice.org/2000/script"'
            ' script:name="Module1" script:language="StarBasic">%s</script:module>\n' % escape(source))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--no-fields", action="store_true")
    parser.add_argument("--max-length", action="append", default=[], metavar="NAME=N")
    parser.add_argument("--shipped", action="store_true")
    args = parser.parse_args()
    lengths = {}
    for item in args.max_length:
        name, _, value = item.partition("=")
        lengths[name] = int(value)
    with zipfile.ZipFile(args.out, "w") as odt:
        # The media type comes first and uncompressed, as ODF packages require.
        odt.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        deflate = zipfile.ZIP_DEFLATED
        odt.writestr("content.xml", content(not args.no_fields, lengths, not args.shipped), deflate)
        odt.writestr("Basic/script-lc.xml", LIBRARIES, deflate)
        odt.writestr("Basic/Standard/script-lb.xml", LIBRARY, deflate)
        odt.writestr("Basic/Standard/Module1.xml", module(SHIPPED_MACRO if args.shipped else MACRO), deflate)
        odt.writestr("META-INF/manifest.xml", MANIFEST, deflate)


if __name__ == "__main__":
    main()
