#include "basecraft/gkeytransaction.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/registrybackend.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"

namespace {

void LogNotStored(int id, const CString& key, const wchar_t* what, const CString& why) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(L"%1: %2: %3") << key << CString(what) << why);
}

} // namespace

CGKeyTransaction::CGKeyTransaction(CGKey& key) : m_name(key.GetName()) {
    if (m_name.IsEmpty()) m_name = CGRegKey::NameFromHKeyRoot(key.m_keyWrite.GetHandleRoot());
    if (!key.CheckWriteKey()) {
        LogNotStored(10592, m_name, L"settings cannot be changed", L"the key is not open for writing");
        return;
    }
    const HKEY handle = key.m_keyWrite.GetHandle();
    if (!handle) {
        // A configuration document in place of the registry.
        m_undo = key.m_keyWrite.KeepForUndo();
        m_active = true;
        return;
    }
    const LONG rc = NPlat::RegBeginTransaction(handle, &m_txn);
    if (rc != ERROR_SUCCESS) {
        LogNotStored(10592, m_name, L"settings cannot be changed", NGUtil::StrError(static_cast<DWORD>(rc)));
        return;
    }
    m_active = true;
}

CGKeyTransaction::~CGKeyTransaction() {
    if (m_active) Rollback();
}

bool CGKeyTransaction::Commit() {
    if (!m_active) return false;
    m_active = false;
    if (!m_txn) {
        m_undo.reset();
        return true;
    }
    const LONG rc = NPlat::RegCommitTransaction(m_txn);
    m_txn = nullptr;
    if (rc == ERROR_SUCCESS) return true;
    LogNotStored(10596, m_name, L"settings not changed", NGUtil::StrError(static_cast<DWORD>(rc)));
    return false;
}

void CGKeyTransaction::Rollback() {
    if (!m_active) return;
    m_active = false;
    if (!m_txn) {
        if (!m_undo) {
            LogNotStored(10596, m_name, L"settings changed in part", L"a change failed");
            return;
        }
        m_undo->Restore();
        m_undo.reset();
        LogNotStored(10596, m_name, L"settings not changed", L"a change failed; the stored settings stay as they were");
        return;
    }
    NPlat::RegRollbackTransaction(m_txn);
    m_txn = nullptr;
    LogNotStored(10596, m_name, L"settings not changed", L"a change failed; the stored settings stay as they were");
}

bool CGKeyTransaction::End(bool ok) {
    if (ok) return Commit();
    Rollback();
    return false;
}
