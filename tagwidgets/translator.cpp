#include "tagwidgets/translator.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/guserinfo.h"
#include "basecraft/strutil.h"
#include "basecraft/xmlutil.h"
#include "platform/com.h"
#include "tagstream/appinfo.h"
#include "tagstream/dictionary.h"
#include "tagstream/value.h"
#include "widgetry/resourcemanager.h"

#include <atomic>
#include <cwctype>
#include <mutex>

namespace {

const wchar_t kFallback[] = L"en-us";

using NGEventLog::LogIf;

// One hexadecimal number after optional blanks, as " %X" reads it; false
// when there is no digit. Values beyond 32 bits keep their low 32 bits.
bool ReadHex(const CString& text, int* pos, unsigned int* value) {
    int i = *pos;
    while (i < text.GetLength() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    if (i + 1 < text.GetLength() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
        i + 2 < text.GetLength() && std::iswxdigit(static_cast<wint_t>(text[i + 2])))
        i += 2;
    unsigned long long v = 0;
    const int start = i;
    for (; i < text.GetLength() && std::iswxdigit(static_cast<wint_t>(text[i])); ++i) {
        const wchar_t c = text[i];
        const unsigned digit = c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10;
        v = ((v << 4) | digit) & 0xFFFFFFFFFFull;
    }
    if (i == start) return false;
    *value = static_cast<unsigned int>(v);
    *pos = i;
    return true;
}

// " (%X, %X)": blanks before "(" and after ","; the ")" need not be there.
bool ParseTagAttribute(const CString& text, NDcm::CTag* tag) {
    int i = 0;
    while (i < text.GetLength() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    if (i >= text.GetLength() || text[i] != L'(') return false;
    ++i;
    unsigned int group = 0, element = 0;
    if (!ReadHex(text, &i, &group)) return false;
    if (i >= text.GetLength() || text[i] != L',') return false;
    ++i;
    if (!ReadHex(text, &i, &element)) return false;
    *tag = NDcm::CTag((group << 16) | (element & 0xFFFF));
    return true;
}

} // namespace

// ---- CTranslatorTable ----

void CTranslatorTable::Add(const CString& dicom, const CString& display, bool replace) {
    if (replace) {
        m_entries[dicom] = display;
        return;
    }
    if (m_entries.count(dicom)) {
        LogIf(NGEventLog::Error, 10512, [&] {
            return NGEventLog::CMessage(L"Dicom translation : Dicom value defined more than once : %1") << dicom;
        });
        return;
    }
    if (!display.IsEmpty()) {
        for (const auto& [key, text] : m_entries) {
            if (text != display) continue;
            LogIf(NGEventLog::Error, 10513, [&] {
                return NGEventLog::CMessage(L"Dicom translation : Translation value defined more than once : %1")
                       << display;
            });
            return;
        }
    }
    m_entries.emplace(dicom, display);
}

bool CTranslatorTable::FindDisplay(const CString& dicom, CString* display) const {
    const auto it = m_entries.find(dicom);
    if (it == m_entries.end()) return false;
    *display = it->second;
    return true;
}

bool CTranslatorTable::FindDicom(const CString& display, CString* dicom) const {
    for (const auto& [key, text] : m_entries) {
        if (text.CompareNoCase(display) != 0) continue;
        *dicom = key;
        return true;
    }
    return false;
}

void CTranslatorTable::GetDisplayStrings(RG<CString>* list) const {
    for (const auto& entry : m_entries) list->Add(entry.second);
}

void CTranslatorTable::GetDicomStrings(RG<CString>* list) const {
    for (const auto& entry : m_entries) list->Add(entry.first);
}

// ---- CTranslator ----

CTranslator* CTranslator::Instance() {
    static std::atomic<CTranslator*> s_instance{nullptr};
    static std::mutex s_sect;
    CTranslator* translator = s_instance.load(std::memory_order_acquire);
    if (!translator) {
        std::lock_guard lock(s_sect);
        static std::unique_ptr<CTranslator> s_qtype;
        if (!s_qtype) {
            s_qtype.reset(new CTranslator(CGUserInfo::Instance()));
            s_instance.store(s_qtype.get(), std::memory_order_release);
        }
        translator = s_qtype.get();
    }
    return translator;
}

CTranslator::CTranslator(CGUserInfo* userInfo) : m_userInfo(userInfo) {
    m_userInfo->AttachObserver(this);
    Load(m_userInfo->GetLanguage());
}

CTranslator::~CTranslator() { m_userInfo->DetachObserver(this); }

void CTranslator::OnNotify(const CGUserInfo& info) { Load(info.GetLanguage()); }

CString CTranslator::FileOf(const CString& language) {
    if (!CUIResourceManager::IsLanguageCode(language)) return CString();
    return NDcm::GetModuleDirectory() + L"/dcmtranslate_" + language + L".xml";
}

bool CTranslator::Load(const CString& language) {
    CString file = FileOf(language);
    if (file.IsEmpty() || !NGFileUtils::IsFile(file)) {
        file = FileOf(kFallback);
        LogIf(NGEventLog::Error, 10503, [&] {
            return NGEventLog::CMessage(L"requested language '%1' not found: falling back to '%2'")
                   << language << kFallback;
        });
    }
    LogIf(NGEventLog::Information, 10504,
          [&] { return NGEventLog::CMessage(L"%1: loading DICOM translation dictionary") << file; });
    m_tags.clear();
    m_vrs.clear();
    try {
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(file, false, true, true);
        if (!document) {
            LogIf(NGEventLog::Information, 10505,
                  [&] { return NGEventLog::CMessage(L"DICOM translation file not loaded: %1") << file; });
            return false;
        }
        IXMLDOMNodeListPtr elems = document->selectNodes(L"dcmtranslate:dict/dcmtranslate:elem");
        for (long i = 0; elems && i < elems->get_length(); ++i) {
            IXMLDOMNodePtr elem = elems->get_item(i);
            const CString tagText = NGXml::GetAttribute(elem, L"tag");
            NDcm::CTag tag;
            if (!ParseTagAttribute(tagText, &tag) || tag.GetValue() == 0xFFFEFFFF) {
                LogIf(NGEventLog::Error, 10506, [&] {
                    return NGEventLog::CMessage(L"unspecified tag found %1; tag will be ignored") << tagText;
                });
                continue;
            }
            const CString description = NGXml::GetAttribute(elem, L"descr");
            if (!description.IsEmpty()) SetDescription(tag, description);
            IXMLDOMNodeListPtr values = elem->selectNodes(L"dcmtranslate:value");
            for (long j = 0; values && j < values->get_length(); ++j) {
                IXMLDOMNodePtr value = values->get_item(j);
                const CString dicom = NGXml::GetAttribute(value, L"dicom");
                CString display = NGXml::GetAttribute(value, L"display", true);
                if (display.IsEmpty()) display = dicom;
                AddTagTranslation(tag, dicom, display, false);
            }
        }
        IXMLDOMNodeListPtr vrs = document->selectNodes(L"dcmtranslate:dict/dcmtranslate:elem_vr");
        for (long i = 0; vrs && i < vrs->get_length(); ++i) {
            IXMLDOMNodePtr elem = vrs->get_item(i);
            const CString vrText = NGXml::GetAttribute(elem, L"vr");
            const NDcm::EVR vr = NDcm::EVR__FromString(vrText);
            if (vr == 0) {
                LogIf(NGEventLog::Error, 10507,
                      [&] { return NGEventLog::CMessage(L"unspecified vr found %1: VR will be ignored") << vrText; });
                continue;
            }
            IXMLDOMNodeListPtr values = elem->selectNodes(L"dcmtranslate:value");
            for (long j = 0; values && j < values->get_length(); ++j) {
                IXMLDOMNodePtr value = values->get_item(j);
                AddVRTranslation(vr, NGXml::GetAttribute(value, L"dicom"), NGXml::GetAttribute(value, L"display", true),
                                 false);
            }
        }
    } catch (const _com_error& e) {
        LogIf(NGEventLog::Error, 10508,
              [&] { return NGEventLog::CMessage(L"%1: error loading file: %2") << file << e; });
    }
    return true;
}

CTranslatorTable& CTranslator::GetTagTable(NDcm::CTag tag) {
    auto& table = m_tags[tag.GetValue()];
    if (!table) table = std::make_unique<CTranslatorTable>();
    return *table;
}

CTranslatorTable& CTranslator::GetVRTable(NDcm::EVR vr) {
    auto& table = m_vrs[vr];
    if (!table) table = std::make_unique<CTranslatorTable>();
    return *table;
}

const CTranslatorTable* CTranslator::FindTagTable(NDcm::CTag tag) const {
    const auto it = m_tags.find(tag.GetValue());
    return it == m_tags.end() ? nullptr : it->second.get();
}

const CTranslatorTable* CTranslator::FindTable(NDcm::CTag tag) const {
    if (const CTranslatorTable* own = FindTagTable(tag); own && !own->IsEmpty()) return own;
    const auto it = m_vrs.find(NDcm::GetVR(tag, true, nullptr));
    return it == m_vrs.end() ? nullptr : it->second.get();
}

void CTranslator::SetDescription(NDcm::CTag tag, const CString& description) {
    GetTagTable(tag).SetDescription(description);
}

void CTranslator::AddTagTranslation(NDcm::CTag tag, const CString& dicom, const CString& display, bool replace) {
    GetTagTable(tag).Add(dicom, display, replace);
}

void CTranslator::AddVRTranslation(NDcm::EVR vr, const CString& dicom, const CString& display, bool replace) {
    GetVRTable(vr).Add(dicom, display, replace);
}

void CTranslator::SetPNTranslation(NVevavAzo::EPersonNameRep preferred, NVevavAzo::EPersonNameRep alternative) {
    m_preferred = preferred;
    m_alternative = alternative;
}

CString CTranslator::SelectPNRepresentation(const CString& value) const {
    RG<CString> groups;
    NGStrUtil::Split(&groups, value, L"=");
    for (const int index : {static_cast<int>(m_preferred), static_cast<int>(m_alternative)})
        if (index >= 0 && index < groups.GetSize() && !groups[index].IsEmpty()) return groups[index];
    for (int i = 0; i < groups.GetSize(); ++i)
        if (!groups[i].IsEmpty()) return groups[i];
    return CString();
}

// ---- NVevavAzo ----

namespace NVevavAzo {

CString GetTagDescription(NDcm::CTag tag) {
    const CTranslatorTable* table = CTranslator::Instance()->FindTagTable(tag);
    if (table && !table->GetDescription().IsEmpty()) return table->GetDescription();
    return NDcm::GetDescription(tag, static_cast<const NDcm::CSet*>(nullptr));
}

bool GetDisplayStrings(RG<CString>* list, NDcm::CTag tag) {
    const CTranslatorTable* table = CTranslator::Instance()->FindTable(tag);
    if (!table) return false;
    table->GetDisplayStrings(list);
    return true;
}

bool GetDicomStrings(RG<CString>* list, NDcm::CTag tag) {
    const CTranslatorTable* table = CTranslator::Instance()->FindTable(tag);
    if (!table) return false;
    table->GetDicomStrings(list);
    return true;
}

void AddTranslation(NDcm::CTag tag, const CString& dicom, const CString& display) {
    CTranslator::Instance()->AddTagTranslation(tag, dicom, display, true);
}

void SetPNTranslation(EPersonNameRep preferred, EPersonNameRep alternative) {
    CTranslator::Instance()->SetPNTranslation(preferred, alternative);
}

} // namespace NVevavAzo
