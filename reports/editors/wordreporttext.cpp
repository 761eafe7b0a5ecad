/*
 * Parses the profile's field lines, each a field name and an optional phrase, and cuts a report
 * text into sections at those phrases. A section runs from the end of its phrase to the start of
 * the next phrase found, in the order of the text.
 */
#include "reports/editors/wordreporttext.h"

#include <algorithm>

CWordReportField ParseReportFieldLine(const CString& line) {
    CString trimmed = line;
    trimmed.Trim();
    CWordReportField field;
    // Only the first blank separates: "F1 Clinical findings" gives the name F1 and the phrase
    // "Clinical findings". A line without a blank serves as both.
    const int blank = trimmed.Find(L' ');
    if (blank < 0) {
        field.name = trimmed;
        field.phrase = trimmed;
    } else {
        field.name = trimmed.Left(blank);
        field.phrase = trimmed.Mid(blank + 1);
    }
    return field;
}

std::vector<CWordReportField> ParseReportFieldNames(const RG<CString>& lines) {
    std::vector<CWordReportField> fields;
    for (int i = 0; i < lines.GetSize(); ++i) fields.push_back(ParseReportFieldLine(lines[i]));
    return fields;
}

CString ReportFieldName(const CString& line) {
    const int blank = line.Find(L' ');
    return blank < 0 ? line : line.Left(blank);
}

void TrimLineFeeds(CString* text) {
    while (text->Left(1) == L"\n") *text = text->Mid(1);
    while (text->Right(1) == L"\n") *text = text->Left(text->GetLength() - 1);
}

namespace {

// Where the phrase introduces a section: its first occurrence as a line of
// its own, else its first occurrence anywhere. A phrase inside a longer
// heading ("Report field #1" in "Report field #10") counts only when the
// phrase has no line of its own.
int FindPhrase(const CString& text, const CString& phrase) {
    const int first = text.Find(phrase.GetString());
    for (int at = first; at >= 0; at = text.Find(phrase.GetString(), at + 1)) {
        const int end = at + phrase.GetLength();
        if ((at == 0 || text[at - 1] == L'\n') && (end == text.GetLength() || text[end] == L'\n')) return at;
    }
    return first;
}

} // namespace

std::vector<CWordReportField> SplitReportText(const RG<CString>& lines, const CString& text) {
    std::vector<CWordReportField> fields = ParseReportFieldNames(lines);
    if (fields.empty()) return fields;
    // Taken before the sorting and removing below, which may move or drop the first field.
    const CString fallback = fields.front().name;
    for (CWordReportField& field : fields) {
        const int found = field.phrase.IsEmpty() ? -1 : FindPhrase(text, field.phrase);
        // The position is the end of the phrase, where its section begins.
        if (found >= 0) field.position = found + field.phrase.GetLength();
    }
    std::stable_sort(fields.begin(), fields.end(),
                     [](const CWordReportField& a, const CWordReportField& b) { return a.position < b.position; });
    fields.erase(std::remove_if(fields.begin(), fields.end(), [](const CWordReportField& f) { return f.position < 0; }),
                 fields.end());
    // Without any phrase in the text, the whole of it goes unchanged to the first configured
    // field, so nothing is lost.
    if (fields.empty()) {
        CWordReportField whole;
        whole.name = fallback;
        whole.text = text;
        fields.push_back(whole);
        return fields;
    }
    const auto start = [&](std::size_t k) { return fields[k].position - fields[k].phrase.GetLength(); };
    // Text ahead of the first phrase joins the first section. For "Intro\nA\nx\nB\ny" with phrases
    // A and B, A gets "Intro\n\nx" and B gets "y".
    if (start(0) > 0) fields[0].text = text.Left(start(0));
    for (std::size_t k = 0; k + 1 < fields.size(); ++k) {
        const int from = fields[k].position;
        const int to = start(k + 1);
        // Phrases that overlap or are configured twice can start before the previous one ends; the
        // earlier section then gets nothing here.
        if (to > from) fields[k].text += text.Mid(from, to - from);
        TrimLineFeeds(&fields[k].text);
    }
    fields.back().text += text.Mid(fields.back().position);
    TrimLineFeeds(&fields.back().text);
    return fields;
}
