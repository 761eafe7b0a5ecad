// SELECT statement text from name and value lists.
#include "basecraft/sqltext.h"

CVarArg& CVarArg::AddEmpty() {
    m_args.emplace_back();
    return *this;
}

CVarArg& CVarArg::Add(int value) {
    m_args.emplace_back(value);
    return *this;
}

CVarArg& CVarArg::Add(const CString& text) {
    m_args.emplace_back(text);
    return *this;
}

CVarArg::EKind CVarArg::GetKind(int i) const {
    if (i < 0 || i >= GetCount()) return Empty;
    return static_cast<EKind>(m_args[static_cast<std::size_t>(i)].index());
}

int CVarArg::GetInteger(int i) const {
    return GetKind(i) == Integer ? std::get<int>(m_args[static_cast<std::size_t>(i)]) : 0;
}

CString CVarArg::GetText(int i) const {
    return GetKind(i) == Text ? std::get<CString>(m_args[static_cast<std::size_t>(i)]) : CString();
}

namespace NSQLUtil {

CString QuoteLiteral(const CString& text) {
    CString quoted = text;
    quoted.Replace(L"'", L"''");
    return L"'" + quoted + L"'";
}

CString StrConjunction(const CVarArg& names, const CVarArg& values) {
    CString result;
    for (int i = 0; i < values.GetCount(); ++i) {
        CString condition;
        switch (values.GetKind(i)) {
        case CVarArg::Integer: condition.Format(L"%s = %d", names.GetText(i), values.GetInteger(i)); break;
        case CVarArg::Text: {
            CString text = values.GetText(i);
            if (text.IsEmpty()) break;
            if (text.Find(L'*') >= 0) {
                text.Replace(L'*', L'%');
                condition = names.GetText(i) + L" LIKE " + QuoteLiteral(text);
            } else {
                condition = names.GetText(i) + L" = " + QuoteLiteral(text);
            }
            break;
        }
        case CVarArg::Empty: break;
        }
        if (condition.IsEmpty()) continue;
        if (!result.IsEmpty()) result += L" AND ";
        result += condition;
    }
    return result;
}

CString StrSelect(CString columns, CString table, const CVarArg& names, const CVarArg& values) {
    CString sql = L"SELECT " + columns + L" FROM [" + table + L"]";
    const CString conjunction = StrConjunction(names, values);
    if (!conjunction.IsEmpty()) sql += L" WHERE " + conjunction;
    return sql;
}

} // namespace NSQLUtil
