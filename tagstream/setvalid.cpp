// Checking a data set against a tag-usage list: a merge walk over the set's
// elements and the list, both in ascending tag order. The first problem
// becomes the status; every problem is logged.
#include "tagstream/set.h"

#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "tagstream/comparer.h"
#include "tagstream/dump.h"
#include "tagstream/net/assoc.h"
#include "tagstream/status.h"
#include "tagstream/tagusage.h"

namespace NDcm {

namespace {

void Report(NGEventLog::EKind kind, int id, const wchar_t* format, CTag tag) {
    NGEventLog::LogIf(kind, id, [&] { return NGEventLog::CMessage(format) << tag.ToString(); });
}

// Only the first problem is kept; the comment is left empty.
void Record(CStatus* status, int code, CTag tag) {
    if (status->GetValue() != 0) return;
    if (code == 0x0106) {
        status->SetInvalidAttribute(tag);
    } else {
        status->SetAttributeError(tag, code == 0x0121);
    }
    status->SetValue(code, CString());
}

// A UID as a peer may send it: components of digits between single dots,
// at most 64 characters. Leading zeros, which some systems write, are let
// through; anything that could name another file or folder is not.
bool IsWellFormedUID(const CString& uid) {
    const int length = uid.GetLength();
    if (length == 0 || length > 64) return false;
    for (int i = 0; i < length; ++i) {
        const wchar_t c = uid[i];
        if (c == L'.') {
            if (i == 0 || i + 1 == length || uid[i + 1] == L'.') return false;
        } else if (c < L'0' || c > L'9') {
            return false;
        }
    }
    return true;
}

} // namespace

bool CSet::IsValid(CStatus* status, const CTagUsage* usage, bool allowOthers, const CSet* request,
                   IDcmAssoc* assoc) const {
    auto element = begin();
    const CTagUsage* entry = usage;
    for (;;) {
        // The ends are told by position, not by tag: tags of group FFFF sort
        // above the undefined tag that ends the list.
        const bool elementsDone = element == end();
        const bool entriesDone = entry->tag.IsUndefined();
        if (elementsDone && entriesDone) break;
        const CTag elementTag = elementsDone ? CTag() : element->GetTag();
        const CTag entryTag = entry->tag;

        if (entriesDone || (!elementsDone && elementTag < entryTag)) {
            // An element the list does not know; a peer that always sends it
            // is reported once per association.
            if (!allowOthers && !(assoc && assoc->HasReportedTag(elementTag))) {
                if (assoc) assoc->AddReportedTag(elementTag);
                Report(NGEventLog::Warning, 10397, L"%1: element not allowed in message/IOD", elementTag);
                CDump::LogDcmSet(NGEventLog::Information, *this);
            }
            ++element;
            continue;
        }
        if (elementsDone || elementTag > entryTag) {
            if (entry->usage == CTagUsage::Required || entry->usage == CTagUsage::RequiredMayBeEmpty) {
                Report(NGEventLog::Error, 10398, L"%1: mandatory element missing", entryTag);
                Record(status, 0x0120, entryTag);
            }
            ++entry;
            continue;
        }

        if (entry->usage == CTagUsage::Required && element->IsEmpty()) {
            Report(NGEventLog::Error, 10399, L"%1: mandatory type 1 element is empty", entryTag);
            Record(status, 0x0121, entryTag);
        } else if (element->GetVR() == EVR_UI && !element->IsEmpty() && !IsWellFormedUID(element->GetString())) {
            Report(NGEventLog::Error, 10401, L"%1: value is not a valid UID", entryTag);
            Record(status, 0x0106, entryTag);
        } else if (entry->usage == CTagUsage::EqualToRequest) {
            const CValue* asked = request ? request->FindValue(entry->requestTag) : nullptr;
            if (!asked) {
                throw CGArgumentException(entry->requestTag.ToString() + L": the request has no value to compare with");
            }
            CComparer comparer;
            if (!comparer.IsEqualValue(element->GetValue(), *asked)) {
                Report(NGEventLog::Error, 10400, L"%1: value not identical to request", entryTag);
                Record(status, 0x0106, entryTag);
            }
        }
        ++element;
        ++entry;
    }
    return status->GetValue() == 0;
}

} // namespace NDcm
