#include "widgetry/txttranslator.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/guserinfo.h"
#include "basecraft/strutil.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "platform/com.h"
#include "widgetry/resourcemanager.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

const wchar_t kFallback[] = L"en-us";

using NGEventLog::LogIf;

CString KeyOf(const CString& category, const CString& text) { return category + L"." + text; }

} // namespace

CTxtTranslator* CTxtTranslator::Instance() {
    static std::atomic<CTxtTranslator*> s_instance{nullptr};
    static std::mutex s_sect;
    CTxtTranslator* translator = s_instance.load(std::memory_order_acquire);
    if (!translator) {
        std::lock_guard lock(s_sect);
        static std::unique_ptr<CTxtTranslator> s_owner;
        if (!s_owner) {
            s_owner.reset(new CTxtTranslator(CGUserInfo::Instance()));
            s_instance.store(s_owner.get(), std::memory_order_release);
        }
        translator = s_owner.get();
    }
    return translator;
}

CTxtTranslator::CTxtTranslator(CGUserInfo* userInfo) : m_userInfo(userInfo) {
    m_userInfo->AttachObserver(this);
    Load(m_userInfo->GetLanguage());
}

CTxtTranslator::~CTxtTranslator() {
    m_userInfo->DetachObserver(this);
    m_dictionary.clear();
}

void CTxtTranslator::OnNotify(const CGUserInfo& info) { Load(info.GetLanguage()); }

bool CTxtTranslator::SetLanguage(const CString& language) { return Load(language); }

CString CTxtTranslator::FileOf(const CString& language) {
    if (!CUIResourceManager::IsLanguageCode(language)) return CString();
    return NGUserInfo::GetApplicationDataURL() + L"/TxtTranslate_" + language + L".xml";
}

bool CTxtTranslator::Load(const CString& language) {
    CString file = FileOf(language);
    if (file.IsEmpty() || !NGFileUtils::IsFile(file)) {
        file = FileOf(kFallback);
        LogIf(NGEventLog::Error, 10018, [&] {
            return NGEventLog::CMessage(L"Requested language '%1' not found. Falling back to '%2'.")
                   << language << kFallback;
        });
    }
    LogIf(NGEventLog::Information, 10019,
          [&] { return NGEventLog::CMessage(L"%1: loading text translation dictionary") << file; });
    m_dictionary.clear();
    try {
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(file, false, false, true);
        if (!document) {
            LogIf(NGEventLog::Information, 10020,
                  [&] { return NGEventLog::CMessage(L"Text translation file not loaded: %1") << file; });
            return false;
        }
        IXMLDOMNodeListPtr entries = document->selectNodes(L"/tmx/body/tu");
        for (long i = 0; entries && i < entries->get_length(); ++i) {
            IXMLDOMNodePtr entry = entries->get_item(i);
            const CString tuid = NGXml::GetAttribute(entry, L"tuid", true);
            RG<CString> parts;
            NGStrUtil::Split(&parts, tuid, L".");
            if (parts.GetSize() != 2) {
                LogIf(NGEventLog::Information, 10021, [&] {
                    return NGEventLog::CMessage(L"Invalid entry <%2> found in text translation file: %1")
                           << file << tuid;
                });
                continue;
            }
            if (parts[1].IsEmpty()) {
                LogIf(NGEventLog::Information, 10022, [&] {
                    return NGEventLog::CMessage(L"Empty entry <%2> found in text translation file: %1") << file << tuid;
                });
                continue;
            }
            IXMLDOMNodePtr segment = entry->selectSingleNode(L"tuv/seg");
            const CString display = segment ? segment->get_text() : CString();
            if (display.IsEmpty()) {
                LogIf(NGEventLog::Information, 10023, [&] {
                    return NGEventLog::CMessage(
                               L"Empty display string found for text <%1> in text translation file: %2")
                           << parts[1] << file;
                });
                continue;
            }
            m_dictionary[KeyOf(parts[0], parts[1])] = display;
        }
    } catch (const _com_error& e) {
        m_dictionary.clear();
        LogIf(NGEventLog::Error, 10024,
              [&] { return NGEventLog::CMessage(L"%1: error loading file: %2") << file << e; });
        return false;
    }
    return true;
}

bool CTxtTranslator::GetDisplayString(CString* display, const CString& text, const CString& category) const {
    const auto it = m_dictionary.find(KeyOf(category, text));
    if (it == m_dictionary.end()) return false;
    *display = it->second;
    return true;
}

CString CTxtTranslator::GetDisplayString(const CString& text, const CString& category) const {
    CString display;
    return GetDisplayString(&display, text, category) ? display : text;
}

bool CTxtTranslator::GetInternalString(CString* text, const CString& display, const CString& category) const {
    for (const auto& [key, shown] : m_dictionary) {
        if (shown != display) continue;
        RG<CString> parts;
        NGStrUtil::Split(&parts, key, L".");
        if (parts.GetSize() != 2 || parts[0] != category) continue;
        *text = parts[1];
        return true;
    }
    return false;
}

CString CTxtTranslator::GetInternalString(const CString& display, const CString& category) const {
    CString text;
    return GetInternalString(&text, display, category) ? text : display;
}

void CTxtTranslator::AddTranslation(const CString& text, const CString& display, const CString& category) {
    if (text.IsEmpty() || display.IsEmpty()) return;
    m_dictionary[KeyOf(category, text)] = display;
}
