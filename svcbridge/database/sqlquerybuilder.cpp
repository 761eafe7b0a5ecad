/*
 * Turns DICOM matching keys into an SQL condition. AddFilter reduces a key set to the tags that
 * have a column, StrFilter picks a formatter by VR, StrFilterMultiple runs it once per value, and
 * StrFilterOp writes the comparisons. Combine then joins the finished clauses onto the filter with
 * AND. Parameters are collected while the text is written, so a finished clause has to enter the
 * filter, and in the order it was built, or the question marks and their values no longer match.
 */
#include "svcbridge/database/sqlquerybuilder.h"

#include "tagstream/dictionary.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using NDcm::CTag;
using NDcm::EVR;

// EndsWithWildcard relies on this character, while EscapeLike and the ESCAPE clause in StrFilterOp
// spell it out as a literal; all three have to change together.
constexpr wchar_t kSqliteEscape = L'!';

// Tags that get no variants for lists of values. PN counts as exact here, yet StrSingleValue still
// uses LIKE for a name without "=".
bool IsExactTag(CTag tag, EVR vr) {
    if (tag == NDcm::tagModality || tag == CTag(0x3109, 0x1001) || tag == CTag(0x3109, 0x1003)) return true;
    return vr == NDcm::EVR_DA || vr == NDcm::EVR_SH || vr == NDcm::EVR_UI || vr == NDcm::EVR_PN || vr == NDcm::EVR_LO;
}

bool IsMultiValueTag(CTag tag, EVR vr) { return !IsExactTag(tag, vr) && !NDcm::CValue::IsSingleValueVR(vr); }

bool Contains(const CString& text, wchar_t ch) { return text.Find(ch) >= 0; }

bool StartsWith(const CString& text, wchar_t ch) { return !text.IsEmpty() && text[0] == ch; }

// Splits at the first "-" into trimmed bounds; false for a single value.
bool SplitRange(const CString& value, CString* lower, CString* upper) {
    // "20240101-20240131" gives both bounds, "-20240131" an empty lower one and "20240101-" an
    // empty upper one; an empty bound leaves that side open.
    const int dash = value.Find(L'-');
    if (dash < 0) {
        *lower = value;
        lower->Trim();
        return false;
    }
    *lower = value.Left(dash);
    *upper = value.Mid(dash + 1);
    lower->Trim();
    upper->Trim();
    return true;
}

// One component group in the stored form of five components.
CString NormalizeNameGroup(CString group) {
    // The comma with a blank goes first; otherwise "Doe, Jane" would become "Doe^ Jane" with a
    // stray blank.
    group.Replace(L", ", L"^");
    group.Replace(L",", L"^");
    if (group == L"*") return group;
    const int components = static_cast<int>(std::count(group.Str().begin(), group.Str().end(), L'^')) + 1;
    // Six or more components are cut before the fifth caret, which keeps the first five.
    if (components >= 6) {
        int at = -1;
        for (int i = 0; i < 5; ++i) at = group.Find(L'^', at + 1);
        return group.Left(at);
    }
    // An open last component matches anything: "Doe^" counts as two components, becomes "Doe^*"
    // here and "Doe^*^*^*^*" after the padding below.
    if (!group.IsEmpty() && group[group.GetLength() - 1] == L'^') group += L'*';
    for (int n = components; n < 5; ++n) group += L"^*";
    return group;
}

} // namespace

CSSqlQueryBuilder::CSSqlQueryBuilder(bool useParameters, ISColumnStrategy* strategy, bool normalizedNames,
                                     ESqlDialect dialect)
    : m_useParameters(useParameters), m_strategy(strategy), m_normalizedNames(normalizedNames), m_dialect(dialect) {}

CSSqlQueryBuilder::~CSSqlQueryBuilder() = default;

CString CSSqlQueryBuilder::AddFilter(const NDcm::CSet& keys) {
    RG<CString> clauses;
    for (const auto& element : keys) {
        const CTag tag = element.GetTag();
        if (tag.IsSkipTag()) continue;
        const CTag normalized = NDcm::GetNormalizedTag(tag, keys);
        if (normalized.IsUndefined() || !m_strategy->HasColumn(normalized)) continue;
        const CString text = element.GetValue().GetUnformattedString();
        // A key without a value restricts nothing, so it adds no clause.
        if (text.IsEmpty()) continue;
        CString clause = StrFilter(normalized, text);
        if (!clause.IsEmpty()) clauses.Add(std::move(clause));
    }
    Combine(clauses);
    return m_filter;
}

// The tag goes to the strategy as given, without the normalization and the HasColumn check of the
// set overload, so the caller has to pass one that has a column.
CString CSSqlQueryBuilder::AddFilter(CTag tag, CString value) {
    CString clause = StrFilter(tag, std::move(value));
    if (!clause.IsEmpty()) Combine(RG<CString>{clause});
    return m_filter;
}

void CSSqlQueryBuilder::Combine(const RG<CString>& clauses) {
    if (clauses.IsEmpty()) return;
    // A lone first clause stays without parentheses. A second one turns "a" into "(a) AND (b)",
    // and a third just appends " AND (c)". The parentheses are needed because a clause may contain
    // OR, which binds weaker than AND.
    if (m_filter.IsEmpty() && clauses.GetSize() == 1) {
        m_filter = clauses[0];
        m_conjunction = false;
        return;
    }
    if (!m_filter.IsEmpty()) m_filter = m_conjunction ? m_filter + L" AND " : L"(" + m_filter + L") AND ";
    for (int i = 0; i < clauses.GetSize(); ++i) {
        if (i > 0) m_filter += L" AND ";
        m_filter += L"(" + clauses[i] + L")";
    }
    m_conjunction = true;
}

CString CSSqlQueryBuilder::StrFilter(CTag tag, CString value) {
    const EVR vr = NDcm::GetVR(tag, true, nullptr);
    FnSingle fn = &CSSqlQueryBuilder::StrSingleValue;
    if (vr == NDcm::EVR_DA)
        fn = &CSSqlQueryBuilder::StrSingleValueDate;
    else if (vr == NDcm::EVR_TM)
        fn = &CSSqlQueryBuilder::StrSingleValueTime;
    else if (vr == NDcm::EVR_PN)
        fn = &CSSqlQueryBuilder::StrSingleValuePN;
    return StrFilterMultiple(fn, tag, vr, std::move(value));
}

CString CSSqlQueryBuilder::StrFilterMultiple(FnSingle fn, CTag tag, EVR vr, CString value) {
    std::vector<std::wstring> parts;
    // In a VR that holds a single value a backslash is part of the text, so nothing is split.
    if (NDcm::CValue::IsSingleValueVR(vr)) {
        parts.push_back(value.Str());
    } else if (!value.IsEmpty()) {
        std::size_t start = 0;
        const std::wstring& text = value.Str();
        for (;;) {
            const std::size_t sep = text.find(L'\\', start);
            // Empty parts are kept: "A\" gives "A" and "", and the empty one reaches the formatter
            // as a value of its own.
            parts.push_back(text.substr(start, sep == std::wstring::npos ? std::wstring::npos : sep - start));
            if (sep == std::wstring::npos) break;
            start = sep + 1;
        }
    }
    // Sorting and removing duplicates makes the text independent of the order of the values:
    // "MR\CT" and "CT\MR\CT" both give the clauses for CT and then MR.
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    RG<CString> results;
    for (const auto& part : parts) {
        CString clause = (this->*fn)(tag, vr, CString(part));
        if (!clause.IsEmpty()) results.Add(std::move(clause));
    }
    if (results.IsEmpty()) return CString();
    if (results.GetSize() == 1) return results[0];
    CString joined;
    for (int i = 0; i < results.GetSize(); ++i) joined += (i ? L") OR (" : L"(") + results[i];
    return joined + L")";
}

CString CSSqlQueryBuilder::StrSingleValue(CTag tag, EVR vr, CString value) {
    // Missing data may be stored as an empty string or as NULL, and "=" does not find NULL.
    if (value.IsEmpty()) {
        const CString column = QuoteColumn(tag);
        return column + L" = '' OR " + column + L" IS NULL";
    }
    // The bracket dialect uses placeholders only on request, and then only for VRs whose text
    // depends on the character set.
    const bool parameter = IsSqlite() || (m_useParameters && NDcm::CValue::IsSpecificCharsetVR(vr));
    const bool like =
        IsMultiValueTag(tag, vr) || (vr == NDcm::EVR_PN && !Contains(value, L'=')) || value.FindOneOf(L"*?") >= 0;
    value.Trim();
    // Quotes are doubled only for text that goes between quotes; a bound parameter would be
    // compared with the doubled quote in it.
    if (!parameter) value = Literal(value);
    // With "=" the percent sign and underscore are ordinary characters, so only LIKE values are
    // escaped.
    if (like) value = EscapeLike(value);
    return StrFilterOp(tag, vr, like ? L"LIKE" : L"=", value, parameter ? &m_parameters : nullptr);
}

CString CSSqlQueryBuilder::StrFilterOp(CTag tag, EVR vr, CString op, CString value, RG<CString>* parameters) {
    const CString column = QuoteColumn(tag);
    const bool like = op == L"LIKE";
    std::vector<CString> values;
    if (vr == NDcm::EVR_PN && m_normalizedNames) {
        // Component-group variants: the name as the whole stored value or
        // as any of its component groups.
        if (value.Str().find_first_not_of(L'%') == std::wstring::npos) {
            values.push_back(L"%");
        } else {
            values.push_back(value);
            // EscapeLike puts an escape before a literal percent sign, so a leading "%" is a
            // wildcard and already covers the variants with earlier groups.
            const bool starts = StartsWith(value, L'%');
            const bool ends = EndsWithWildcard(value);
            if (starts) {
                if (!ends) values.push_back(value + L"=%");
            } else if (ends) {
                values.push_back(L"%=" + value);
            } else {
                values.push_back(value + L"=%");
                values.push_back(L"%=" + value + L"=%");
                values.push_back(L"%=" + value);
            }
        }
    } else if (like) {
        // Separator variants: the value as the first, last or a middle part
        // of a list of values or of component groups.
        std::vector<const wchar_t*> separators;
        // At most one separator applies, as PN is an exact tag. "CT" in a multi-value column gives
        // four patterns: "CT", "%\CT", "CT\%" and "%\CT\%".
        if (vr == NDcm::EVR_PN && !Contains(value, L'=')) separators.push_back(L"=");
        if (IsMultiValueTag(tag, vr)) separators.push_back(L"\\");
        values.push_back(value);
        if (!separators.empty()) {
            if (!StartsWith(value, L'%'))
                for (const wchar_t* s : separators) values.push_back(L"%" + CString(s) + value);
            // The count is taken before the loop appends, so only the variants made so far get a
            // tail.
            const std::size_t heads = values.size();
            for (std::size_t i = 0; i < heads; ++i) {
                if (EndsWithWildcard(values[i])) continue;
                for (const wchar_t* s : separators) values.push_back(values[i] + s + L"%");
            }
        }
    } else {
        values.push_back(value);
    }
    CString clause;
    for (const CString& v : values) {
        if (!clause.IsEmpty()) clause += L" OR ";
        clause += column + L" " + op + L" ";
        if (parameters) {
            // The value is added in the same step as its "?", which keeps both in the same order.
            parameters->Add(v);
            clause += L"?";
        } else {
            clause += L"'" + v + L"'";
        }
        if (like && IsSqlite()) clause += L" ESCAPE '!'";
    }
    return clause;
}

CString CSSqlQueryBuilder::StrSingleValuePN(CTag tag, EVR vr, CString value) {
    if (m_normalizedNames) {
        CString joined;
        int start = 0;
        for (;;) {
            const int eq = value.Find(L'=', start);
            joined += NormalizeNameGroup(eq < 0 ? value.Mid(start) : value.Mid(start, eq - start));
            if (eq < 0) break;
            joined += L'=';
            start = eq + 1;
        }
        return StrSingleValue(tag, vr, joined.Left(64));
    }
    // The first separator found counts, and ", " is tried before "," so that the blank is replaced
    // along with the comma.
    const wchar_t* separator = nullptr;
    for (const wchar_t* s : {L"^", L", ", L","})
        if (value.Find(s) >= 0) {
            separator = s;
            break;
        }
    if (!separator) return StrSingleValue(tag, vr, value);
    CString joined;
    bool first = true;
    // Stored names may use any of the three spellings: "Doe^Jane" is also searched as "Doe, Jane"
    // and "Doe,Jane", each with parameters of its own.
    for (const wchar_t* replacement : {L"^", L", ", L","}) {
        CString alternative = value;
        alternative.Replace(separator, replacement);
        joined += (first ? L"(" : L") OR (") + StrSingleValue(tag, vr, alternative);
        first = false;
    }
    return joined + L")";
}

// Two empty bounds, as from the value "-", give an empty clause, which the callers drop.
CString CSSqlQueryBuilder::StrRange(CTag tag, EVR vr, CString lower, CString upper) {
    // Bounds are literals only in the bracket dialect.
    RG<CString>* parameters = IsSqlite() ? &m_parameters : nullptr;
    CString clause;
    if (!lower.IsEmpty()) clause = StrFilterOp(tag, vr, L">=", parameters ? lower : Literal(lower), parameters);
    if (!upper.IsEmpty()) {
        if (!clause.IsEmpty()) clause += L" AND ";
        clause += StrFilterOp(tag, vr, L"<=", parameters ? upper : Literal(upper), parameters);
    }
    return clause;
}

CString CSSqlQueryBuilder::StrSingleValueDate(CTag tag, EVR vr, CString value) {
    CString lower, upper;
    if (!SplitRange(value, &lower, &upper)) return StrSingleValue(tag, vr, lower);
    return StrRange(tag, vr, lower, upper);
}

CString CSSqlQueryBuilder::StrSingleValueTime(CTag tag, EVR vr, CString value) {
    CString lower, upper;
    const bool range = SplitRange(value, &lower, &upper);
    // Only HHMMSS is compared; "101530.25" becomes "101530".
    lower = lower.Left(6);
    upper = upper.Left(6);
    if (!range) {
        // A shorter time stands for the whole period: "1015" becomes "1015*" and finds each second
        // of that minute.
        if (lower.GetLength() < 6) lower += L'*';
        return StrSingleValue(tag, vr, lower);
    }
    // An empty bound has to stay empty, or an open range would gain a limit.
    if (!lower.IsEmpty())
        while (lower.GetLength() < 6) lower += L'0';
    // The upper bound is filled to the end of its period: "10" takes the last four digits of
    // "235959" and becomes "105959".
    if (!upper.IsEmpty() && upper.GetLength() < 6) upper += CString(L"235959").Right(6 - upper.GetLength());
    return StrRange(tag, vr, lower, upper);
}

CString CSSqlQueryBuilder::QuoteColumn(CTag tag) const {
    CString column = m_strategy->GetColumn(tag);
    if (IsSqlite()) {
        // Quotes in the name are doubled before the dots are replaced, because that step inserts
        // quotes that must stay single.
        column.Replace(L"\"", L"\"\"");
        column.Replace(L".", L"\".\"");
        return L"\"" + column + L"\"";
    }
    column.Replace(L".", L"].[");
    return L"[" + column + L"]";
}

CString CSSqlQueryBuilder::Literal(CString value) const {
    value.Replace(L"'", L"''");
    return value;
}

CString CSSqlQueryBuilder::EscapeLike(CString value) const {
    if (IsSqlite()) {
        // The escape character goes first; later it would double the "!" just put before "%", and
        // "!!%" ends in a wildcard.
        value.Replace(L"!", L"!!");
        value.Replace(L"%", L"!%");
        value.Replace(L"_", L"!_");
    } else {
        // The opening bracket goes first for the same reason: "[%]" would otherwise be escaped
        // again.
        value.Replace(L"[", L"[[]");
        value.Replace(L"%", L"[%]");
        value.Replace(L"_", L"[_]");
    }
    // Wildcards are translated after the escaping, so that their "%" and "_" stay active: "5%*"
    // becomes "5!%%" for SQLite and "5[%]%" with brackets.
    value.Replace(L'*', L'%');
    value.Replace(L'?', L'_');
    if (!IsSqlite()) value.Replace(L"^", L"[^]");
    return value;
}

bool CSSqlQueryBuilder::EndsWithWildcard(const CString& value) const {
    const std::wstring& text = value.Str();
    if (text.empty() || text.back() != L'%') return false;
    // An escaped percent sign ends in "]" here, so a final "%" is a wildcard.
    if (!IsSqlite()) return true;
    // "!%" is a literal percent sign, "!!%" a literal "!" and a wildcard.
    std::size_t escapes = 0;
    for (std::size_t i = text.size() - 1; i > 0 && text[i - 1] == kSqliteEscape; --i) ++escapes;
    return escapes % 2 == 0;
}

CString CSSqlQueryBuilder::CreateFilterStudyUID(CGUID studyUid, ISColumnStrategy* strategy) {
    static std::once_flag once;
    static std::unique_ptr<CSSqlQueryBuilder> shared;
    std::call_once(once, [strategy] { shared = std::make_unique<CSSqlQueryBuilder>(false, strategy, false); });
    // StrSingleValue is called directly, past AddFilter, so the shared builder's filter stays
    // empty and nothing accumulates between calls. The builder keeps the first strategy's pointer,
    // so that strategy has to outlive every later call.
    return shared->StrSingleValue(NDcm::tagStudyInstanceUID, NDcm::EVR_UI, studyUid.ToString());
}
