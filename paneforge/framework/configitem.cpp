/*
 * Carries one stored value through its time on a page: read, shown, changed, written. FromRegistry
 * and ToRegistry wrap the Basic methods that derived classes supply and look after the modified
 * flag. A derived class reports a failed write with ThrowWriteFailed, and ToRegistry turns that
 * exception into a message box.
 */
#include "paneforge/framework/configitem.h"

#include "paneforge/framework/configexception.h"
#include "paneforge/framework/uipropertypage.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

constexpr unsigned int kWriteFailedCaption = 10148;
constexpr unsigned int kWriteFailedText = 10253;
constexpr unsigned int kIconExclamation = 0x30;

} // namespace

const CString CUIConfigItem::s_strRoot = L"%ROOT%";

CString CUIConfigException::GetMessage() const {
    CString message = m_strFormat;
    message.Replace(L"%1", m_strPath.GetString());
    return message;
}

CUIConfigExcWriteFailed::CUIConfigExcWriteFailed(const CString& keyName, const CString& tag)
    : CUIConfigException(CUIMsgStr(kWriteFailedText, 1).ToString(), CGKey::StrKeyConcat(keyName, tag)) {}

CUIConfigItem::CUIConfigItem(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                             unsigned int companionId, LEVEL level)
    : m_level(level), m_nControlId(controlId), m_nCompanionId(companionId), m_key(key), m_strTag(std::move(tag)),
      m_pPage(page) {}

void CUIConfigItem::InitDisplay(LEVEL userLevel) { CheckAvailability(userLevel, m_nControlId, m_nCompanionId); }

void CUIConfigItem::DoDataExchange(CDataExchange*) {}

void CUIConfigItem::FromRegistry() {
    BasicFromRegistry();
    // Set directly and not through SetModified, so the page is not told.
    m_bModified = false;
}

void CUIConfigItem::ToRegistry() {
    if (m_bModified) {
        try {
            BasicToRegistry();
        } catch (const CUIConfigException& failure) {
            NUIWndUtils::MessageBoxI18N(failure.GetMessage(), kWriteFailedCaption, kIconExclamation, m_pPage, false);
        }
    }
    // Also cleared after a failed write, so a second call neither retries nor repeats the message
    // until something marks the item again.
    m_bModified = false;
}

void CUIConfigItem::SetModified(bool modified) {
    m_bModified = modified;
    if (m_pPage) m_pPage->SetModified(modified ? TRUE : FALSE);
}

CString CUIConfigItem::GetRoot() const { return m_pPage ? m_pPage->GetRoot() : CString(); }

void CUIConfigItem::SetRoot(const CString& root) {
    if (m_pPage) m_pPage->SetRoot(root);
}

// The level is tested before the key's write access. With an item at LEVEL_EXPERT (2) and a user
// at LEVEL_USER (1), the control is disabled and the companion hidden; with an item at LEVEL_USER
// and a user at LEVEL_ANY, only the control is disabled. A companion id of 0 means there is none.
void CUIConfigItem::CheckAvailability(LEVEL userLevel, unsigned int controlId, unsigned int companionId) {
    if (!m_pPage) return;
    if (userLevel < m_level) {
        m_pPage->EnableControl(controlId, FALSE);
        if (m_level >= LEVEL_EXPERT && companionId != 0) m_pPage->ShowControl(companionId, FALSE);
    } else if (m_key.IsWriteable()) {
        if (companionId != 0) m_pPage->ShowControl(companionId, TRUE);
        m_pPage->EnableControl(controlId, TRUE);
    } else {
        m_pPage->EnableControl(controlId, FALSE);
    }
}

void CUIConfigItem::ThrowWriteFailed() const { throw CUIConfigExcWriteFailed(m_key.GetName(false), m_strTag); }
