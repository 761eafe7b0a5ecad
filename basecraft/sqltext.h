// NSQLUtil: the text of simple SELECT statements whose WHERE clause is built
// from column names and values matched by position; CVarArg: the ordered
// list of typed arguments (empty, integer or text) those lists are made of.
#pragma once

#include "platform/cstring.h"

#include <variant>
#include <vector>

class CVarArg {
public:
    enum EKind { Empty, Integer, Text };

    CVarArg() = default;

    CVarArg& AddEmpty();
    CVarArg& Add(int value);
    CVarArg& Add(const CString& text);
    CVarArg& Add(const wchar_t* text) { return Add(CString(text)); }

    int GetCount() const { return static_cast<int>(m_args.size()); }
    // Positions past the end read as empty.
    EKind GetKind(int i) const;
    int GetInteger(int i) const;
    CString GetText(int i) const;

private:
    std::vector<std::variant<std::monostate, int, CString>> m_args;
};

namespace NSQLUtil {

// The conditions "name = value" (or "name LIKE 'pattern'" for a text with
// "*" wildcards) for every non-empty value, joined with " AND "; "" when
// there is none. Texts become SQL string literals, apostrophes doubled.
CString StrConjunction(const CVarArg& names, const CVarArg& values);
// "SELECT columns FROM [table]", with " WHERE " and the conjunction when it
// is not empty. Columns and table are inserted as given: they come from the
// program, never from outside input.
CString StrSelect(CString columns, CString table, const CVarArg& names, const CVarArg& values);
// text as an SQL string literal: in apostrophes, each apostrophe doubled.
CString QuoteLiteral(const CString& text);

} // namespace NSQLUtil
