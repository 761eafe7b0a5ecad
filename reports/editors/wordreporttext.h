// The report text of word-processor documents: one text with line feeds,
// split at the configured phrases into one section per form field, and
// joined back, each section under its phrase.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <vector>

struct CWordReportField {
    CString name;   // the form field of the section
    CString phrase; // the text that introduces the section
    CString text;   // the section
    int position = -1; // just behind the phrase in the report text; -1 not found
};

// A report field line: name, a blank, the phrase; a line without a blank is
// both. White space at the ends is dropped.
CWordReportField ParseReportFieldLine(const CString& line);
std::vector<CWordReportField> ParseReportFieldNames(const RG<CString>& lines);
// The line up to its first blank, or the whole line.
CString ReportFieldName(const CString& line);
// Drops leading, then trailing line feeds.
void TrimLineFeeds(CString* text);
// The sections of a text (line feeds only) for the configured lines, in
// the order they are written: text before the first phrase found goes in
// front of that phrase's section; with no phrase found, the whole text goes
// to the first line's field. Empty for no lines.
std::vector<CWordReportField> SplitReportText(const RG<CString>& lines, const CString& text);
