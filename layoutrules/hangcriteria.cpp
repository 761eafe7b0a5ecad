#include "layoutrules/hangcriteria.h"

#include "basecraft/eventlog.h"
#include "layoutrules/formatoptions.h"
#include "layoutrules/numtext.h"
#include "modelcore/dicomiod.h"
#include "tagstream/value.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace {

const wchar_t* const kOperators[] = {L"IsEqualTo", L"IsNotEqualTo", L"Contains", L"ContainsNot", L"LessThan",
                                     L"LargerThan"};

bool IsKnown(CVHangCriteria::EOperator op) { return op >= 0 && op <= 5; }

CString TrimmedUpper(CString text) {
    text.Trim();
    text.MakeUpper();
    return text;
}

// The values of a stored text; empty ones between backslashes stay.
RG<CString> SplitValues(const CString& text) {
    RG<CString> values;
    if (text.IsEmpty()) return values;
    int start = 0;
    for (;;) {
        const int at = text.Find(L'\\', start);
        if (at < 0) {
            values.Add(text.Mid(start));
            return values;
        }
        values.Add(text.Mid(start, at - start));
        start = at + 1;
    }
}

void Fail(int logId, const wchar_t* logText, unsigned int messageId, CString* error) {
    NGEventLog::LogIf(NGEventLog::Error, logId, NGEventLog::CMessage(logText));
    *error = CUIMsgStr(messageId, 0).ToString();
}

} // namespace

CVHangCriteria::CVHangCriteria(unsigned long tag, EOperator op, const RG<CString>& values)
    : m_tag(static_cast<unsigned int>(tag)), m_operator(op) {
    for (const CString& v : values)
        if (std::find(m_values.begin(), m_values.end(), v) == m_values.end()) m_values.Add(v);
}

void CVHangCriteria::GetOperator(CString& keyword) const {
    keyword = IsKnown(m_operator) ? kOperators[m_operator] : L"InvalidOperator";
}

bool CVHangCriteria::CacheValues(bool texts, bool numbers) const {
    const int n = m_values.GetSize();
    if ((!texts || m_upperValues.GetSize() == n) && (!numbers || m_numberValues.GetSize() == n)) return true;
    bool all = true;
    if (texts) {
        m_upperValues.RemoveAll();
        for (const CString& v : m_values) m_upperValues.Add(TrimmedUpper(v));
    }
    if (numbers) {
        m_numberValues.RemoveAll();
        for (const CString& v : m_values) {
            double number = 0;
            if (NLayoutNum::Read(v, &number))
                m_numberValues.Add(number);
            else
                all = false;
        }
    }
    return all;
}

bool CVHangCriteria::IsSatisfied(const CDDicomIOD* iod) const {
    if (!IsKnown(m_operator) || !iod) return false;
    const NDcm::CValue* value = iod->FindValue(NDcm::CTag(m_tag));
    if (!value) return false;
    const RG<CString> attribute = SplitValues(value->GetUnformattedString());
    if (m_operator <= CONTAINS_NOT) {
        CacheValues(true, false);
        const bool equality = m_operator == IS_EQUAL_TO || m_operator == IS_NOT_EQUAL_TO;
        const bool positive = m_operator == IS_EQUAL_TO || m_operator == CONTAINS;
        for (const CString& a : attribute) {
            const CString upper = TrimmedUpper(a);
            for (const CString& v : m_upperValues) {
                const bool hit = equality ? upper == v : upper.Find(v) >= 0;
                if (hit) return positive;
            }
        }
        return !positive;
    }
    CacheValues(false, true);
    for (const CString& a : attribute) {
        double x = 0;
        if (!NLayoutNum::Read(a, &x)) continue;
        for (double v : m_numberValues)
            if (m_operator == LESS_THAN ? x < v : x > v) return true;
    }
    return false;
}

bool CVHangCriteria::IsValid(CString* error) const {
    if (!IsKnown(m_operator)) Fail(10697, L"Invalid Operator", 19464, error);
    if (m_values.IsEmpty()) Fail(10698, L"No dicom value specified", 19456, error);
    for (const CString& v : m_values) {
        if (v.IsEmpty()) Fail(10699, L"Empty value", 19457, error);
        if (v.Find(L'"') >= 0) Fail(10686, L"Double quote in value", 19457, error);
    }
    return error->IsEmpty();
}

CString CVHangCriteria::GetStrDef(CString indent, const CVTreeDefFormatOptions& options) const {
    if (!options.Has(CVTreeDefFormatOptions::kCriteria)) return CString();
    CString keyword;
    GetOperator(keyword);
    if (options.readable) {
        const wchar_t* join = !IsKnown(m_operator)                                          ? L""
                              : m_operator == IS_NOT_EQUAL_TO || m_operator == CONTAINS_NOT ? L" and "
                                                                                            : L" or ";
        CString text = keyword + L" ";
        for (int i = 0; i < m_values.GetSize(); ++i) text += (i ? CString(join) : CString()) + m_values[i];
        return text + options.lineEnd;
    }
    std::wostringstream tag;
    tag.imbue(std::locale::classic());
    tag << std::hex << m_tag;
    CString text = indent + L"HangCriteria(0x" + CString(tag.str()) + L"," + keyword + L",";
    for (int i = 0; i < m_values.GetSize(); ++i) text += (i ? L" \"" : L"\"") + m_values[i] + L"\"";
    return text + L")" + options.lineEnd;
}
