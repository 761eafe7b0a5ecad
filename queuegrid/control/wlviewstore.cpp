// How a worklist view is kept in its registry key: reading, writing,
// binding to a key below the view manager's key, and removing it.
#include "queuegrid/control/wlview.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/logperfcounter_word.h"
#include "basecraft/strutil.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislutils.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risresult.h"
#include "tagwidgets/translator.h"

#include <cwchar>
#include <cwctype>
#include <sstream>

namespace {

// Reads and writes a worklist view as values and sub-keys of one registry key. Init or InitEx
// binds the key; Retrieve and Store then go through the same parts in the same order, and without
// a key Store does nothing and reports success. Reading goes on past a bad part and fills in
// defaults where a part is not stored, while writing runs in a transaction that takes all parts or
// none. The text helpers define the line format shared by both sides, so a change to one side
// needs the matching change to the other.
void LogViewError(int id, const wchar_t* text) {
    NGEventLog::LogIf(NGEventLog::Error, id, [text] { return NGEventLog::CMessage(text); });
}


// Eight digits with leading zeros, such as 0x00080061, which ParseViewTag reads back to the same
// number.
CString ViewTagText(unsigned long tag) { return FormatString(L"0x%08x", tag); }

// Quoted so that the word reader gives the text back: quotes and
// backslashes are escaped.
CString QuoteViewText(const CString& text) {
    // An empty text becomes a pair of quotes rather than nothing, so that the line still has a
    // word in this place. StoreQuery needs this for a description it leaves blank.
    CString quoted = L"\"";
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == L'"' || text[i] == L'\\') quoted += L'\\';
        quoted += text[i];
    }
    return quoted + L"\"";
}

// A stored tag: hexadecimal, "0x" optional, at most 32 bits; no sign.
bool ParseViewTag(const CString& word, unsigned long* tag) {
    const wchar_t* digits = word.GetString();
    if (digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X')) digits += 2;
    // wcstoull would skip blanks and accept a sign, so the first character has to be a digit. This
    // also refuses an empty word and a bare "0x".
    if (!std::iswxdigit(static_cast<wint_t>(digits[0]))) return false;
    wchar_t* end = nullptr;
    // Read into 64 bits because unsigned long has only 32 on Windows and could not show an
    // overflow. 100000000 gives 4294967296, one above the limit, and is refused; a still longer
    // number comes back as the largest 64-bit value and fails the same test.
    const unsigned long long value = std::wcstoull(digits, &end, 16);
    if (!end || *end != 0 || value > 0xFFFFFFFFull) return false;
    *tag = static_cast<unsigned long>(value);
    return true;
}

bool ReadViewTag(std::wistream& in, unsigned long* tag) {
    CString word;
    return (in >> word) && ParseViewTag(word, tag);
}

} // namespace

bool CUIWLView::Init(CGKeyEnumParent* parent, const CString& name) {
    CString parentDescription;
    if (parent) parent->GetKey().GetTagCString(&parentDescription, L"Description");
    // For a view called "Mine" below a key described as "Ward" this gives "Mine ( Ward )". It
    // lasts only if the view's key has no Description of its own, as Retrieve replaces it with the
    // stored one.
    if (m_description.IsEmpty())
        m_description = parentDescription;
    else if (!parentDescription.IsEmpty()) // no empty brackets after a view's name
        m_description.AppendFormat(L" ( %s )", parentDescription);
    m_key.reset();
    if (parent) {
        auto key = std::make_unique<CGKeyEnum>();
        // If the key cannot be opened, m_key stays empty and Retrieve below sets up the view
        // without one and returns false.
        if (key->Open(parent, name, true)) m_key = std::move(key);
    }
    return Retrieve();
}

bool CUIWLView::InitEx(CGKeyEnumParent* parent, const CString& description, const CGUID& uid, const CGUID& listUid,
                       IUIWLView* model) {
    Init();
    // Copies the settings of the model. The description and both uids are set further down, after
    // the copy, so the new view does not take on the model's identity.
    if (dynamic_cast<CUIWLView*>(model)) Copy(model);
    m_key.reset();
    if (!parent) {
        LogViewError(11452, L"Could not open view key");
        return false;
    }
    // The view's key appears with its settings or not at all.
    CGKey parentKey(parent->GetKey());
    // Begun on the parent before the new key is opened, so that the creation of the key is part of
    // the transaction too.
    CGKeyTransaction txn(parentKey);
    auto key = std::make_unique<CGKeyEnum>();
    if (!txn.IsActive() || !key->Open(parent, L"View", true)) {
        LogViewError(11452, L"Could not open view key");
        return false;
    }
    m_key = std::move(key);
    m_description = description;
    m_uid = uid;
    m_listUid = listUid;
    // Store opens a transaction of its own on the new key, inside this one; its result decides how
    // the outer one ends.
    if (txn.End(Store())) return true;
    // The key did not come to stay, so the view must not hold on to it. Without a key, later calls
    // of Store write nothing and the view lives on in memory.
    m_key.reset();
    return false;
}

bool CUIWLView::Remove(CGKeyEnumParent* parent) {
    if (!m_key || !parent) return false;
    // Fetched first, as the name comes from the key object that the next line destroys.
    const CString name = m_key->GetEnumName();
    // Released before the deletion. It also makes later calls of Store do nothing, so a view that
    // is still referenced cannot write itself into the deleted key.
    m_key.reset();
    parent->DeleteSubKey(name, true);
    return parent->DeleteSubKey(name, true);
}

bool CUIWLView::Retrieve() {
    if (!m_key) {
        Init();
        return false;
    }
    const CGKey& key = m_key->GetKey();
    CString text;
    // False from here on means that something was missing or unreadable, not that the view is
    // unusable. A missing description or uid keeps the value the view had.
    bool result = key.GetTagCString(&text, L"Description");
    if (result) m_description = text;
    for (auto [name, field] : {std::pair{L"UID", &m_uid}, std::pair{L"ListUID", &m_listUid}}) {
        if (key.GetTagCString(&text, name))
            *field = CGUID(text);
        else
            result = false;
    }
    int pollTime = 0;
    // A missing PollTime keeps the present value but makes the result false, further down.
    // ReconnectTime and UpdateLock simply take their defaults when missing, and that does not
    // count as a failure.
    const bool hasPollTime = key.GetTagInt(&pollTime, L"PollTime");
    if (hasPollTime) m_pollTime = pollTime;
    m_reconnectTime = m_key->GetKey().GetTagInt(L"ReconnectTime", 60000);
    m_updateLock = m_key->GetKey().GetTagBool(L"UpdateLock", false);
    // A part that cannot be read does not stop the others.
    const struct {
        bool (CUIWLView::*read)();
        int id;
        const wchar_t* text;
    } parts[] = {{&CUIWLView::RetrieveSorting, 11453, L"Could not read sorting of view"},
                 {&CUIWLView::RetrieveFilters, 11454, L"Could not read Filters of view"},
                 {&CUIWLView::RetrieveHeaders, 11455, L"Could not read Headers of view"},
                 {&CUIWLView::RetrieveFonts, 11456, L"Could not read Fonts of view"},
                 {&CUIWLView::RetrieveQuery, 11457, L"Could not read initial query of view"},
                 {&CUIWLView::RetrieveTags, 11458, L"Could not read Tags of view"}};
    // The order matters: RetrieveHeaders uses the sort type and sort keys that RetrieveSorting has
    // read, and the list uid read above.
    for (const auto& part : parts) {
        if (!(this->*part.read)()) {
            LogViewError(part.id, part.text);
            result = false;
        } else if (part.read == &CUIWLView::RetrieveSorting && !hasPollTime) {
            result = false;
        }
    }
    return result;
}

bool CUIWLView::RetrieveSorting() {
    DefaultSorting();
    CGKey& key = m_key->GetKey();
    m_sortType = key.GetTagInt(L"SortType", VST_HEADERS);
    m_sortAllowed = key.GetTagBool(L"SortAllow", true);
    // Drops the key that DefaultSorting added. A view without an InitialSort key therefore has no
    // initial sort keys.
    m_sortInitial.RemoveAll();
    CGKey sortKey;
    if (!sortKey.OpenIfExists(key, L"InitialSort")) return true;
    // Ends at the first number that is missing or cannot be parsed: with Sort0, Sort1 and Sort3
    // stored, two keys are read. StoreSorting numbers them without gaps.
    for (int i = 0;; ++i) {
        CString value;
        CWLSortInfo info;
        if (!sortKey.GetTagCString(&value, FormatString(L"Sort%d", i)) || !info.Parse(value)) break;
        m_sortInitial.Add(info);
    }
    return true;
}

bool CUIWLView::RetrieveFilters() {
    RG<CString> lines;
    // Only a missing value brings the defaults. A value that is there but has no lines means a
    // view without filters.
    if (!m_key->GetKey().GetTagRGCString(&lines, L"Filter")) return DefaultFilters();
    m_filters.RemoveAll();
    for (const CString& line : lines) {
        if (line.IsEmpty()) continue;
        // A line holds the tag, the quoted description, 1 or 0 for enabled, and the quoted initial
        // values. One ending in 1 "CT,MR" gives an enabled filter with the two values CT and MR.
        std::wistringstream in(line.Str());
        unsigned long tag = 0;
        CString description, values;
        int enabled = 0;
        // One malformed line ends the reading; the filters before it stay in the view.
        if (!ReadViewTag(in, &tag) || !(in >> description) || !(in >> enabled) || !(in >> values)) return false;
        tag = WLStoredTag(tag);
        ref_ptr<CUIWLFilter> filter(new CUIWLFilter(tag, true));
        // The stored description is read only to get past it. The text shown is looked up again
        // from the tag.
        filter->SetDescription(WLTagDescription(tag));
        filter->Enable(enabled == 1);
        RG<CString> initial;
        if (!values.IsEmpty()) NGStrUtil::Split(&initial, values, L",");
        filter->SetInitial(initial);
        m_filters.Add(filter.get());
    }
    return true;
}

bool CUIWLView::RetrieveHeaders() {
    CGKey& key = m_key->GetKey();
    RG<CString> names;
    key.EnumSubKeys(&names);
    RGR<CUIWLHeaderData> headers;
    bool anyHeaderKey = false;
    for (const CString& name : names) {
        wchar_t* end = nullptr;
        const long kind = std::wcstol(name.GetString(), &end, 10);
        // Header keys are named by the decimal number of their item kind. A name with anything
        // else in it, such as InitialSort, is passed over.
        if (name.IsEmpty() || !end || *end != 0) continue;
        // Set before the header is read: a header key that then fails still counts, and the
        // default columns are not used.
        anyHeaderKey = true;
        CGKey headerKey;
        if (!headerKey.OpenIfExists(key, name)) continue;
        ref_ptr<CUIWLHeaderData> header(new CUIWLHeaderData(static_cast<ERisItem>(kind)));
        if (header->Retrieve(headerKey)) headers.Add(header.get());
    }
    // Sub-keys that are no header (the initial sort) do not count: a view
    // without header keys gets the default columns rather than none at all.
    if (anyHeaderKey)
        m_headers = headers;
    else
        DefaultHeaders();
    // VST_NONE takes the sort keys from all headers, and VST_EXTENDED gives the view's initial
    // sort to the one header that fits its list. With another type each header keeps the keys it
    // was read with.
    if (m_sortType == VST_NONE) {
        for (const auto& header : m_headers) header->SetSortKeys(RG<CWLSortInfo>());
    } else if (m_sortType == VST_EXTENDED) {
        RGR<IRisMetaListItem> lists;
        IRisAccess* access = NRRisFacade::Access();
        if (!access || RIS_FAILED(access->QueryMetaList(&lists))) {
            LogViewError(11464, L"Could not query for META list");
            // Still a success, as the headers themselves have been read; they just keep their own
            // sort keys.
            return true;
        }
        // A list that is not offered (any more) leaves the headers' own keys.
        for (const auto& item : lists) {
            if (item->GetUID() != m_listUid) continue;
            const ref_ptr<CUIWLHeaderData> header = GetHeader(NRLUtils::GetItemType(item->GetType()));
            if (!header) return false;
            header->SetSortKeys(m_sortInitial);
            break;
        }
    }
    return true;
}

bool CUIWLView::RetrieveFonts() {
    RG<CString> lines;
    // Unlike the filters, an empty list counts as not stored here, so a view saved without fonts
    // gets the defaults at the next read.
    if (!m_key->GetKey().GetTagRGCString(&lines, L"Font") || lines.IsEmpty()) return DefaultFonts();
    m_fonts.RemoveAll();
    for (const CString& line : lines) {
        ref_ptr<CUIWLFont> font(new CUIWLFont(0, CString(), 0));
        // A line that cannot be parsed is skipped. The part fails only if no font at all is left.
        if (font->FromText(line)) m_fonts.Add(font.get());
    }
    return !m_fonts.IsEmpty();
}

bool CUIWLView::RetrieveQuery() {
    CGKey& key = m_key->GetKey();
    m_doInitialQuery = key.GetTagBool(L"DoInitialQuery", false);
    m_queryAllowed = key.GetTagBool(L"QueryAllowed", true);
    m_queryEmptyAllowed = key.GetTagBool(L"QueryEmpty", true);
    m_initialQuery.RemoveAll();
    RG<CString> lines;
    const bool hasInitialQuery = key.GetTagRGCString(&lines, L"InitialQuery");
    for (const CString& line : lines) {
        // Everything after the first blank is the value, further blanks included: "0x00100010
        // Smith John" gives the tag and "Smith John". A line with no blank is a tag with an empty
        // value.
        const int blank = line.Find(L' ');
        unsigned long tag = 0;
        if (!ParseViewTag(blank < 0 ? line : line.Left(blank), &tag)) continue;
        m_initialQuery.InsertValue(NDcm::CTag(static_cast<unsigned int>(WLStoredTag(tag))),
                                   blank < 0 ? CString() : line.Mid(blank + 1));
    }
    m_queryFields.RemoveAll();
    // The array is used twice; it is emptied so that lines of the initial query are not taken for
    // query fields.
    lines.RemoveAll();
    const bool hasQueryFields = key.GetTagRGCString(&lines, L"QueryFields");
    for (const CString& line : lines) {
        std::wistringstream in(line.Str());
        unsigned long tag = 0;
        CString description;
        if (!ReadViewTag(in, &tag) || !(in >> description)) continue;
        // A blank description stands for the translated one, which is looked up at each read and
        // so follows the translator's present texts.
        if (description.IsEmpty()) description = WLTagDescription(tag);
        m_queryFields.Add(new CUIWLTagDescription(tag, description));
    }
    m_observeTag = key.GetTagDWORD(L"ObserveTag", 0);
    m_observeValue = key.GetTagCString(L"ObserveValue", CString());
    m_observeWarning = key.GetTagCString(L"ObserveFile", CString());
    // If either list is missing, DefaultQuery replaces both, along with the initial query flag,
    // the query permission and the observe settings read above.
    if (!hasInitialQuery || !hasQueryFields) return DefaultQuery();
    return true;
}

bool CUIWLView::RetrieveTags() { return DefaultTags(); }

bool CUIWLView::Store() {
    if (!m_key) return true;
    CGKey& key = m_key->GetKey();
    if (!key.IsWriteable()) {
        NGEventLog::LogIf(NGEventLog::Error, 11459, [&] {
            return NGEventLog::CMessage(L"view %1: key is not writeable") << m_description << key.GetName();
        });
        return false;
    }
    NGEventLog::LogIf(NGEventLog::Information, 11460,
                      [&] { return NGEventLog::CMessage(L"view %1: writing settings") << m_description; });
    // The view's settings are stored whole or not at all: a crash or a
    // failed write keeps those stored before.
    CGKeyTransaction txn(key);
    if (!txn.IsActive()) return false;
    bool result = key.SetTagCString(L"Description", m_description);
    // The write stands before the && so that it is tried even after an earlier one has failed. The
    // other way round, the first failure would skip the rest, along with their log entries.
    result = key.SetTagCString(L"UID", m_uid.ToString()) && result;
    result = key.SetTagCString(L"ListUID", m_listUid.ToString()) && result;
    result = key.SetTagInt(L"PollTime", m_pollTime) && result;
    result = key.SetTagInt(L"ReconnectTime", m_reconnectTime) && result;
    result = key.SetTagBool(L"UpdateLock", m_updateLock) && result;
    result = StoreSorting() && result;
    result = StoreFilters() && result;
    result = StoreHeaders() && result;
    result = StoreFonts() && result;
    result = StoreQuery() && result;
    result = StoreTags() && result;
    return txn.End(result);
}

bool CUIWLView::StoreSorting() {
    CGKey& key = m_key->GetKey();
    bool result = true;
    if (!key.SetTagInt(L"SortType", m_sortType)) {
        LogViewError(11462, L"Could not write sort type");
        result = false;
    }
    if (!key.SetTagBool(L"SortAllow", m_sortAllowed)) {
        LogViewError(11463, L"Could not write initial sort");
        result = false;
    }
    CGKey sortKey;
    if (!sortKey.Open(key, L"InitialSort", true)) return false;
    // The old values go first. If three sort keys were stored and one is left now, Sort1 and Sort2
    // would otherwise remain and be read back.
    RG<CString> names;
    if (!sortKey.EnumTags(&names)) return false;
    for (const CString& name : names)
        if (!sortKey.DeleteTag(name)) return false;
    for (int i = 0; i < m_sortInitial.GetSize(); ++i)
        if (!sortKey.SetTagCString(FormatString(L"Sort%d", i), m_sortInitial[i].ToText())) result = false;
    return result;
}

bool CUIWLView::StoreFilters() {
    RG<CString> lines;
    for (const auto& filter : m_filters) {
        if (!filter->MustBeSaved()) continue;
        RG<CString> values = filter->GetInitial();
        // An initial state that is set is marked by a last value "*", so the values CT and MR are
        // stored as "CT,MR,*".
        if (filter->IsInitialSet()) values.Add(L"*");
        lines.Add(ViewTagText(filter->GetTag()) + L" " + QuoteViewText(filter->GetDescription()) +
                  (filter->IsEnabled() ? L" 1 " : L" 0 ") + QuoteViewText(NGStrUtil::Join(values, L",")));
    }
    return m_key->GetKey().SetTagRGCString(L"Filter", lines);
}

bool CUIWLView::StoreHeaders() {
    bool result = true;
    for (const auto& header : m_headers) {
        CGKey headerKey;
        // The name is the decimal kind that RetrieveHeaders parses. A header that fails does not
        // keep the others from being written.
        if (!headerKey.Open(m_key->GetKey(), FormatString(L"%d", static_cast<int>(header->GetKind())), true) ||
            !header->Store(headerKey))
            result = false;
    }
    return result;
}

bool CUIWLView::StoreFonts() {
    RG<CString> lines;
    for (const auto& font : m_fonts) lines.Add(font->ToText());
    return m_key->GetKey().SetTagRGCString(L"Font", lines);
}

bool CUIWLView::StoreQuery() {
    CGKey& key = m_key->GetKey();
    bool result = key.SetTagBool(L"DoInitialQuery", m_doInitialQuery);
    result = key.SetTagBool(L"QueryAllowed", m_queryAllowed) && result;
    result = key.SetTagBool(L"QueryEmpty", m_queryEmptyAllowed) && result;
    RG<CString> lines;
    for (const NDcm::CElement& element : m_initialQuery) {
        // A private block's creator is made again with its first element;
        // written out, it would come back as an element of the block.
        if (element.GetTag().IsPrivateCreator()) continue;
        // The value is not quoted, because the reader takes the rest of the line as it stands.
        lines.Add(ViewTagText(element.GetTag()) + L" " + element.GetString());
    }
    result = key.SetTagRGCString(L"InitialQuery", lines) && result;
    lines.RemoveAll();
    for (const auto& field : m_queryFields) {
        // A description equal to the translated text is stored blank, so that only a text of the
        // view's own is fixed in the key.
        const CString description =
            field->GetDescription() == WLTagDescription(field->GetTag()) ? CString() : field->GetDescription();
        lines.Add(ViewTagText(field->GetTag()) + L" " + QuoteViewText(description));
    }
    result = key.SetTagRGCString(L"QueryFields", lines) && result;
    // These three stop at the first failure, and then the whole part fails; otherwise the result
    // of the writes above counts.
    if (key.SetTagDWORD(L"ObserveTag", m_observeTag) && key.SetTagCString(L"ObserveValue", m_observeValue) &&
        key.SetTagCString(L"ObserveFile", m_observeWarning))
        return result;
    return false;
}

bool CUIWLView::StoreTags() { return true; }
