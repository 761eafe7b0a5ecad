/*
 * Keeps a status code with its optional attribute and comment, and moves them between memory, a
 * command set and readable text. One table, built on first use, gives both the wording of a code
 * and whether a comment may go with it; writing to a set asks the second, dumping the first. Codes
 * the table lacks are still stored, sent and printed as numbers.
 */
#include "tagstream/status.h"

#include "tagstream/set.h"

#include <map>
#include <ostream>

namespace NDcm {

namespace {

constexpr CTag kStatusTag{0x0000, 0x0900};
constexpr CTag kErrorCommentTag{0x0000, 0x0902};
constexpr CTag tagAttributeIdentifierList{0x0000, 0x1005};

struct SStatusText {
    CString text;
    bool comment; // a command set may send a comment with the code
};

// Later rows replace earlier ones with the same code, as the table has
// grown: 0xA900, 0xC000 and 0xB000 keep the texts of their second rows.
const std::map<int, SStatusText>& StatusTable() {
    // Built by the first caller and never changed afterwards; initialisation of a local static is
    // thread-safe, so concurrent readers need no lock.
    static const std::map<int, SStatusText> table = [] {
        const struct {
            int code;
            const wchar_t* text;
            bool comment;
        } rows[] = {
            {0x0000, L"success", false},
            {0xFF00, L"pending - sub-operations are continuing", false},
            {0xFF01, L"matches are continuing - some optional keys not supported", false},
            {0xFE00, L"cancel", false},
            {0x0107, L"attribute list error", true},
            {0x0116, L"attribute value out of range", true},
            {0x0122, L"refused: SOP class not supported", true},
            {0x0119, L"class-instance conflict", false},
            {0x0111, L"duplicate SOP instance", false},
            {0x0210, L"duplicate invocation", false},
            {0x0115, L"invalid argument value", false},
            {0x0106, L"invalid attribute value", false},
            {0x0117, L"invalid object instance", false},
            {0x0120, L"missing attribute", false},
            {0x0121, L"missing attribute value", false},
            {0x0212, L"mistyped argument", false},
            {0x0114, L"no such argument", false},
            {0x0105, L"no such attribute", false},
            {0x0112, L"no such object instance", false},
            {0x0113, L"no such event type", false},
            {0x0118, L"no such SOP class", false},
            {0x0123, L"no such action type", false},
            {0x0110, L"processing failure", true},
            {0x0213, L"resource limitation", false},
            {0x0211, L"unrecognized operation", false},
            {0xA900, L"identifier does not match SOP class", true},
            {0xA700, L"out of resources", true},
            {0xC000, L"unable to process", true},
            {0xA701, L"out of resources - unable to calculate number of matches", true},
            {0xA702, L"out of resources - unable to perform sub-operation", false},
            {0xA801, L"move destination unknown", true},
            {0xB000, L"sub-operations complete one or more failures", true},
            {0xC000, L"cannot understand", true},
            {0xA900, L"data set does not match SOP class", true},
            {0xB000, L"coercion of data elements", true},
            {0xB006, L"elements discarded", true},
            {0xB007, L"data set does not match SOP class", true},
        };
        std::map<int, SStatusText> t;
        // A plain insert would keep the first row of a repeated code: 0xC000 would then read
        // "unable to process" instead of "cannot understand".
        for (const auto& row : rows) t.insert_or_assign(row.code, SStatusText{row.text, row.comment});
        return t;
    }();
    return table;
}

} // namespace

bool CStatus::LookupText(int code, CString* text) {
    const auto& table = StatusTable();
    auto it = table.find(code);
    // The caller's text is left as it was for an unknown code, so the return value has to be
    // checked or the text start out empty.
    if (it == table.end()) return false;
    *text = it->second.text;
    return true;
}

// Whole families of codes are tested before the table, so members without a row of their own
// qualify too: 0xC123 masked with 0xF000 gives 0xC000, and 0xA9FF shifted down by 8 gives 0xA9.
bool CStatus::MayCarryComment(int code) {
    const unsigned int value = static_cast<unsigned int>(code);
    if ((value & 0xF000) == 0xC000) return true;
    const unsigned int high = (value >> 8) & 0xFF;
    if (high == 0xA9 || high == 0xA7) return true;
    const auto& table = StatusTable();
    auto it = table.find(code);
    // Outside those families an exact row decides: 0x0110 gives true, 0x0111 false, and a code
    // without a row false.
    return it != table.end() && it->second.comment;
}

void CStatus::SetValue(int code, CString comment) {
    m_code = code;
    m_comment = std::move(comment);
}

// Code and attribute change together while an earlier comment stays; call SetValue first where the
// comment must be replaced, as it leaves the attribute alone.
void CStatus::SetAttributeError(CTag tag, bool valueMissing) {
    m_code = valueMissing ? 0x0121 : 0x0120;
    m_attribute = tag;
}

void CStatus::SetInvalidAttribute(CTag tag) {
    m_code = 0x0106;
    m_attribute = tag;
}

bool CStatus::ReadFromSet(const CSet& set) {
    unsigned int code = 0;
    if (!set.GetValue(kStatusTag, &code)) return false;
    CString comment = set.GetString(kErrorCommentTag);
    // The mark becomes part of the stored comment, so it also goes out if this status is later
    // inserted into another set.
    if (!comment.IsEmpty()) comment = L"peer: " + comment;
    // An attribute set earlier survives this call, as the set's identifier list is not read here.
    SetValue(static_cast<int>(code), comment);
    return true;
}

void CStatus::InsertIntoSet(CSet* set) const {
    // Status is a 16-bit value on the wire.
    set->InsertValue(kStatusTag, static_cast<unsigned int>(m_code) & 0xFFFF);
    // A comment the code may not carry is left out silently; Dump still shows it.
    if (!m_comment.IsEmpty() && MayCarryComment(m_code)) set->InsertValue(kErrorCommentTag, m_comment);
    // Depends on the attribute alone, not on the code: a tag left from an earlier error is sent
    // even with 0x0000.
    if (!m_attribute.IsUndefined()) set->InsertValue(tagAttributeIdentifierList, m_attribute);
}

void Dump(std::wostream& os, const CStatus& status) {
    // Not masked to 16 bits as in InsertIntoSet, so a larger code prints with more than four
    // digits.
    os << FormatString(L"0x%04X", static_cast<unsigned int>(status.GetValue())).GetString();
    if (!status.GetAttribute().IsUndefined()) os << L": " << status.GetAttribute().ToString().GetString();
    CString text;
    if (CStatus::LookupText(status.GetValue(), &text)) os << L": " << text.GetString();
    if (!status.GetComment().IsEmpty()) os << L": " << status.GetComment().GetString();
}

} // namespace NDcm

std::wostream& operator<<(std::wostream& os, const NDcm::CStatus& status) {
    NDcm::Dump(os, status);
    return os;
}
