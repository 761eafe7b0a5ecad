#include "tagstream/dictionary.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "platform/ospath.h"
#include "tagstream/appinfo.h"
#include "tagstream/resourcenotfound.h"
#include "tagstream/set.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace NDcm {

namespace {

struct SEntry {
    CTag tag;
    EVR vr; // the letters as the dictionary gives them, "XS" included
    std::string_view description; // Latin-1, in the dictionary's text (made a string when asked for)
};

CString Description(const SEntry& entry) { return CString::FromLatin1(entry.description); }

constexpr EVR Letters(char first, char second) {
    return static_cast<EVR>(static_cast<unsigned char>(second) << 8 | static_cast<unsigned char>(first));
}

class CKnowledge {
public:
    explicit CKnowledge(const CString& path);

    // The entry of a tag in a data set's block of creator, or null.
    const SEntry* Lookup(CTag tag, const CString& creator) const;
    static CString CreatorKey(unsigned short group, const CString& creator) {
        return FormatString(L"%u/%s", static_cast<unsigned int>(group), creator);
    }

    const SEntry m_unknown{CTag(), EVR_UN, "UNKNOWN"};
    const SEntry m_private{CTag(), EVR_UN, "PRIVATE"};
    const SEntry m_privateCreator{CTag(), EVR_LO, "Private Creator ID"};
    const SEntry m_groupLength{CTag(0x00000000u), EVR_UL, "Group Length"};
    std::string m_text; // the dictionary file, which the descriptions point into
    std::deque<std::string> m_otherTexts; // the descriptions of lines of the general form
    std::unordered_map<unsigned int, SEntry> m_tags;
    std::unordered_map<std::wstring, CTag> m_creators;
    std::map<CGUID, CString> m_uids;
    RG<CTag> m_knownTags;
    std::mutex m_mutex; // the UID table, the known-tag list and the warning memory
    CTag m_lastWarned;
};

// The transfer syntaxes get their names without a dictionary line.
void AddTransferSyntaxNames(std::map<CGUID, CString>* uids) {
    const std::pair<const CGUID*, const wchar_t*> names[] = {
        {&uidTSImplicitLittleEndian, L"ImplicitLittleEndian"},
        {&uidTSExplicitLittleEndian, L"ExplicitLittleEndian"},
        {&uidTSExplicitBigEndian, L"ExplicitBigEndian"},
        {&uidTSJPEG8BitDefault, L"JPEG8BitDefault"},
        {&uidTSJPEG12BitDefault, L"JPEG12BitDefault"},
        {&uidTSJPEGProcess3_5, L"JPEGProcess3_5"},
        {&uidTSJPEGProcess6_8, L"JPEGProcess6_8"},
        {&uidTSJPEGProcess7_9, L"JPEGProcess7_9"},
        {&uidTSJPEGProcess10_12, L"JPEGProcess10_12"},
        {&uidTSJPEGProcess11_13, L"JPEGProcess11_13"},
        {&uidTSJPEGProcess14, L"JPEGProcess14"},
        {&uidTSJPEGProcess15, L"JPEGProcess15"},
        {&uidTSJPEGProcess16_18, L"JPEGProcess16_18"},
        {&uidTSJPEGProcess17_19, L"JPEGProcess17_19"},
        {&uidTSJPEGProcess20_22, L"JPEGProcess20_22"},
        {&uidTSJPEGProcess21_23, L"JPEGProcess21_23"},
        {&uidTSJPEGProcess24_26, L"JPEGProcess24_26"},
        {&uidTSJPEGProcess25_27, L"JPEGProcess25_27"},
        {&uidTSJPEGProcess28, L"JPEGProcess28"},
        {&uidTSJPEGProcess29, L"JPEGProcess29"},
        {&uidTSJPEGLosslessDefault, L"JPEGLosslessDefault"},
        {&uidTSJPEG2000Lossless, L"JPEG2000Lossless"},
        {&uidTSJPEG2000, L"JPEG2000"},
        {&uidTSMPEG2MainProfileMainLevel, L"MPEG2MainProfileMainLevel"},
        {&uidTSRLELossless, L"RLELossless"},
        {&uidTSOstrelWavelet, L"OstrelWavelet"},
        {&uidTSOstrelWaveletProgressive, L"OstrelWaveletProgressive"},
        {&uidTSOstrelWaveletDensivaLossless, L"OstrelWaveletDensivaLossless"},
        {&uidTSOstrelWaveletDensivaLossy, L"OstrelWaveletDensivaLossy"},
        {&uidTSOstrelJpeg8, L"OstrelJpeg8"},
        {&uidTSOstrelJpeg12, L"OstrelJpeg12"},
        {&uidTSOstrelImplicitBigEndian, L"OstrelImplicitBigEndian"},
        {&uidTSOstrelZlib, L"OstrelZlib"},
        {&uidTSOstrelClarivo, L"OstrelClarivo"},
        {&uidTSPressivo, L"Pressivo"},
        {&uidTSOstrelPressivo20, L"OstrelPressivo20"},
        {&uidTSOstrelPressivo21, L"OstrelPressivo21"},
        {&uidTSOstrelPressivo22, L"OstrelPressivo22"},
        {&uidTSOstrelPressivo23, L"OstrelPressivo23"},
        {&uidTSOstrelPressivo29, L"OstrelPressivo29"},
    };
    for (const auto& [uid, name] : names) (*uids)[*uid] = name;
}

// The common line form, DATA_ELEM(gggg , eeee , VR , "description"), read
// without the general scanner: loading the dictionary is paid by every
// process that reads DICOM data. False for any other form.
bool ParseDataElement(std::string_view line, unsigned int* group, unsigned int* elem, char* vr,
                      std::string_view* description) {
    static constexpr char kHead[] = "DATA_ELEM(";
    constexpr std::size_t kHeadLength = sizeof kHead - 1;
    // DATA_ELEM( + gggg + " , " + eeee + " , " + VR + " , \"" = 30 characters.
    if (line.size() < kHeadLength + 20 || line.compare(0, kHeadLength, kHead) != 0) return false;
    const char* p = line.data() + kHeadLength;
    auto hex4 = [](const char* h, unsigned int* out) {
        unsigned int v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = h[i];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
            if (d < 0) return false;
            v = v << 4 | static_cast<unsigned int>(d);
        }
        *out = v;
        return true;
    };
    if (!hex4(p, group) || std::string_view(p + 4, 3) != " , " || !hex4(p + 7, elem) ||
        std::string_view(p + 11, 3) != " , ")
        return false;
    vr[0] = p[14];
    vr[1] = p[15];
    if (std::string_view(p + 16, 4) != " , \"") return false;
    const char* text = p + 20;
    const auto* end = static_cast<const char*>(std::memchr(text, '"', line.size() - kHeadLength - 20));
    if (!end) return false;
    *description = std::string_view(text, static_cast<std::size_t>(end - text));
    return true;
}

CKnowledge::CKnowledge(const CString& path) {
    m_tags.reserve(8192);
    AddTransferSyntaxNames(&m_uids);
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, 10308, NGEventLog::CMessage(L"%1: loading dictionary") << path);
    std::ifstream in(NPlat::OsPath(path), std::ios::binary);
    if (!in) throw CGResourceNotFoundException(path);
    // Read whole and kept: the entries' descriptions are views of it, made
    // strings only when asked for (a program asks for a few of thousands).
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size > 0) {
        m_text.resize(static_cast<std::size_t>(size));
        in.read(m_text.data(), size);
        m_text.resize(static_cast<std::size_t>(in.gcount()));
    }
    for (std::size_t at = 0; at < m_text.size();) {
        const std::size_t newline = m_text.find('\n', at);
        std::string_view bytes(m_text.data() + at, (newline == std::string::npos ? m_text.size() : newline) - at);
        at = newline == std::string::npos ? m_text.size() : newline + 1;
        if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
        unsigned int group = 0;
        unsigned int elem = 0;
        char vr[2] = {};
        std::string_view fastDescription;
        if (ParseDataElement(bytes, &group, &elem, vr, &fastDescription)) {
            const CTag tag(static_cast<unsigned short>(group), static_cast<unsigned short>(elem));
            if (tag.IsPrivateCreator())
                m_creators[CreatorKey(tag.GetGroup(), CString::FromLatin1(fastDescription)).GetString()] = tag;
            m_tags.insert_or_assign(tag.GetValue(), SEntry{tag, Letters(vr[0], vr[1]), fastDescription});
            continue;
        }
        const CString line = CString::FromLatin1(bytes);
        wchar_t first = 0;
        wchar_t second = 0;
        wchar_t description[256] = {};
        const wchar_t* text = line.GetString();
        if (std::swscanf(text, L"DATA_ELEM(%x , %x , %lc%lc , \"%255l[^\"]\"", &group, &elem, &first, &second,
                         description) != 5 &&
            std::swscanf(text, L"PRIVATE_ELEM(%x , %x , %lc%lc , %*l[^,], \"%255l[^\"]\")", &group, &elem, &first,
                         &second, description) != 5) {
            CString trimmed = line;
            trimmed.TrimLeft();
            if (!trimmed.IsEmpty() && trimmed.Left(2) != L"//" && NGEventLog::IsBeingLogged(NGEventLog::Warning))
                NGEventLog::Log(NGEventLog::Warning, 10309,
                                NGEventLog::CMessage(L"%1: unrecognized line: %2") << path << line);
            continue;
        }
        const CTag tag(static_cast<unsigned short>(group & 0xFFFF), static_cast<unsigned short>(elem & 0xFFFF));
        // The line was Latin-1: each character of its description is one byte again.
        std::string& kept = m_otherTexts.emplace_back();
        for (const wchar_t* c = description; *c; ++c) kept += static_cast<char>(*c);
        const SEntry entry{tag, Letters(static_cast<char>(first), static_cast<char>(second)), kept};
        m_tags.insert_or_assign(tag.GetValue(), entry);
        if (tag.IsPrivateCreator()) m_creators[CreatorKey(tag.GetGroup(), Description(entry)).GetString()] = tag;
    }
    m_tags.insert_or_assign(CTag::kUndefined, SEntry{CTag(), EVR_UN, "Unknown Tag"});
}

const SEntry* CKnowledge::Lookup(CTag tag, const CString& creator) const {
    if (tag.IsPrivateCreator()) return &m_privateCreator;
    if (tag.GetElem() == 0) return &m_groupLength;
    if (tag.IsPrivate() && !creator.IsEmpty()) {
        auto found = m_creators.find(CreatorKey(tag.GetGroup(), creator).GetString());
        if (found == m_creators.end()) return &m_private;
        // The data set's block number becomes the dictionary's.
        tag = CTag(tag.GetGroup(),
                   static_cast<unsigned short>((found->second.GetElem() & 0xFF) << 8 | (tag.GetElem() & 0xFF)));
    }
    // Curve and overlay groups repeat: each folds onto its first group.
    const unsigned short group = tag.GetGroup();
    if (group >= 0x5000 && group <= 0x501E)
        tag = CTag(0x5000, tag.GetElem());
    else if (group >= 0x6000 && group <= 0x601E)
        tag = CTag(0x6000, tag.GetElem());
    auto it = m_tags.find(tag.GetValue());
    return it == m_tags.end() ? nullptr : &it->second;
}

std::mutex g_loadMutex;
std::atomic<CKnowledge*> g_knowledge{nullptr};
CString g_path;

CKnowledge& Knowledge() {
    CKnowledge* k = g_knowledge.load(std::memory_order_acquire);
    if (k) return *k;
    std::lock_guard<std::mutex> lock(g_loadMutex);
    k = g_knowledge.load(std::memory_order_relaxed);
    if (!k) {
        k = new CKnowledge(g_path.IsEmpty() ? GetModuleDirectory() + L"/dict.dat" : g_path);
        g_knowledge.store(k, std::memory_order_release);
    }
    return *k;
}

CString CreatorOf(CTag tag, const CSet* set) {
    return set && tag.IsPrivate() && !tag.IsPrivateCreator() ? set->GetBlockIDForPrivateTag(tag) : CString();
}

} // namespace

void SetDictionaryPath(CString path) {
    std::lock_guard<std::mutex> lock(g_loadMutex);
    g_path = std::move(path);
    delete g_knowledge.exchange(nullptr);
}

bool IsKnownTag(CTag tag, CString creator) { return Knowledge().Lookup(tag, creator) != nullptr; }

bool IsKnownCreatorID(unsigned short group, CString creator) {
    const CKnowledge& k = Knowledge();
    return k.m_creators.count(CKnowledge::CreatorKey(group, creator).GetString()) != 0;
}

const RG<CTag>& GetKnownTags() {
    CKnowledge& k = Knowledge();
    std::lock_guard<std::mutex> lock(k.m_mutex);
    if (k.m_knownTags.IsEmpty()) {
        for (const auto& entry : k.m_tags) k.m_knownTags.Add(CTag(entry.first));
        std::stable_sort(k.m_knownTags.begin(), k.m_knownTags.end(),
                         [](CTag a, CTag b) { return a.GetValue() < b.GetValue(); });
    }
    return k.m_knownTags;
}

CString GetBlockIDForPrivateTag(CTag tag) {
    CKnowledge& k = Knowledge();
    const CTag creatorTag = tag.GetCreatorTag();
    auto it = k.m_tags.find(creatorTag.GetValue());
    if (it != k.m_tags.end()) return Description(it->second);
    std::lock_guard<std::mutex> lock(k.m_mutex);
    if (creatorTag != k.m_lastWarned && NGEventLog::IsBeingLogged(NGEventLog::Warning)) {
        k.m_lastWarned = creatorTag;
        NGEventLog::Log(NGEventLog::Warning, 10310,
                        NGEventLog::CMessage(L"%1: private element creator ID not found in dictionary")
                            << creatorTag.ToString());
    }
    return CString();
}

CString GetDescription(CTag tag, CString creator) {
    if (const SEntry* entry = Knowledge().Lookup(tag, creator)) return Description(*entry);
    return (tag.GetGroup() & 1) && tag.GetElem() != 0 ? L"PRIVATE" : L"UNKNOWN";
}

CString GetDescription(CTag tag, const CSet* set) { return GetDescription(tag, CreatorOf(tag, set)); }

EVR GetVR(CTag tag, bool normalized, const CSet* set) {
    CString creator;
    if (tag.IsPrivate() && !normalized) {
        if (tag.IsPrivateCreator()) return EVR_LO;
        if (!set) return EVR_UN;
        creator = set->GetBlockIDForPrivateTag(tag);
    }
    const SEntry* entry = Knowledge().Lookup(tag, creator);
    if (!entry) return EVR_UN;
    if ((entry->vr & 0xFF) == 'X') return set && set->IsSigned() ? EVR_SS : EVR_US;
    return entry->vr;
}

CTag GetNormalizedTag(CTag tag, CString creator) {
    if (!tag.IsPrivate() || creator.IsEmpty()) return tag;
    const SEntry* entry = Knowledge().Lookup(tag, creator);
    return entry ? entry->tag : CTag();
}

CTag GetNormalizedTag(CTag tag, const CSet& set) {
    if (!tag.IsPrivate()) return tag;
    return GetNormalizedTag(tag, set.GetBlockIDForPrivateTag(tag));
}

void AddUIDDescr(CGUID uid, CString description) {
    CKnowledge& k = Knowledge();
    std::lock_guard<std::mutex> lock(k.m_mutex);
    k.m_uids[uid] = std::move(description);
}

bool LookupUIDDescr(CString* description, CGUID uid) {
    CKnowledge& k = Knowledge();
    std::lock_guard<std::mutex> lock(k.m_mutex);
    auto it = k.m_uids.find(uid);
    if (it == k.m_uids.end()) {
        *description = uid.ToString();
        return false;
    }
    *description = it->second;
    return true;
}

} // namespace NDcm
