#include "paneforge/framework/proplogging.h"

#include "paneforge/framework/configkeywords.h"
#include "paneforge/framework/configoption.h"
#include "paneforge/framework/configpath.h"
#include "paneforge/framework/configscalar.h"

#include <memory>

namespace {

constexpr unsigned int kLevel = 101;
constexpr unsigned int kTypes = 100;
constexpr unsigned int kTypesLabel = 1191;
constexpr unsigned int kFile = 102;
constexpr unsigned int kBrowse = 104;
constexpr unsigned int kMaxSize = 105;
constexpr unsigned int kMaxSizeSpin = 106;
constexpr unsigned int kFlush = 107;

const wchar_t* const kLevels[] = {L"NONE", L"LOW", L"NORMAL", L"HIGH", L"ALL", nullptr};
const wchar_t* const kLogTypes[] = {L"FILE", L"CONSOLE", nullptr};

} // namespace

CUIPropLogging::CUIPropLogging() : CUIPropertyPage(false) {}

void CUIPropLogging::Construct(CUIConfigItem::LEVEL userLevel, const CGKey& parent, CString defaultFile, CString) {
    CUIPropertyPage::Construct(kTemplateId, userLevel);
    CGKey key;
    key.Open(parent, L"Logging", true);
    const auto any = CUIConfigItem::LEVEL_ANY;
    Add(std::make_unique<CUIConfigOption>(this, key, L"Level", kLevel, 0, any, L"ALL", kLevels));
    Add(std::make_unique<CUIConfigZeroOrMoreOf>(this, key, L"LogType", kTypes, 0, any, L"TRACE", kLogTypes));
    Add(std::make_unique<CUIConfigFile>(this, key, L"FileName", kFile, 0, any, defaultFile, kBrowse));
    Add(std::make_unique<CUIConfigDWORD>(this, key, L"MaxSize", kMaxSize, 0, any, 1024, 0, 0, kMaxSizeSpin));
    Add(std::make_unique<CUIConfigBOOL>(this, key, L"Flush", kFlush, 0, any, FALSE));
}

void CUIPropLogging::Construct(int userLevel, const CGKey& parent, CString defaultFile, CString unused) {
    Construct(static_cast<CUIConfigItem::LEVEL>(userLevel), parent, std::move(defaultFile), std::move(unused));
}

void CUIPropLogging::OnInitPropertyPage() {
    CRect place(192, 7, 268, 53);
    MapDialogRect(&place);
    if (!m_types.m_hWnd) {
        m_types.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, place, this,
                       kTypes);
        // In the tab order right after its label.
        if (CWnd* label = GetDlgItem(static_cast<int>(kTypesLabel)))
            m_types.SetWindowPos(label, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_types.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
        m_types.SetFont(GetDialogFont(), TRUE);
    }
    CUIPropertyPage::OnInitPropertyPage();
}
