/*
 * Groups the changes made under one or two configuration keys so that they are stored or undone
 * together. The constructors run Begin for each key, which fills an SPart with a registry
 * transaction or a copy of a document's element. Commit, Rollback or End then settles the parts,
 * and the destructor rolls back if none of them ran. Commit and Rollback both clear m_active
 * first, so whichever comes first decides the outcome and later calls do nothing.
 */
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

bool CGKeyTransaction::Begin(CGKey& key, SPart* part) {
    if (!key.CheckWriteKey()) {
        LogNotStored(10592, m_name, L"settings cannot be changed", L"the key is not open for writing");
        return false;
    }
    const HKEY handle = key.m_keyWrite.GetHandle();
    // txn stays null on this path, which is how Commit and Rollback later tell a document part
    // from a registry part.
    if (!handle) {
        // A configuration document in place of the registry.
        part->undo = key.m_keyWrite.KeepForUndo();
        return true;
    }
    const LONG rc = NPlat::RegBeginTransaction(handle, &part->txn);
    if (rc != ERROR_SUCCESS) {
        LogNotStored(10592, m_name, L"settings cannot be changed", NGUtil::StrError(static_cast<DWORD>(rc)));
        return false;
    }
    return true;
}

CGKeyTransaction::CGKeyTransaction(CGKey& key) : m_name(key.GetName()) {
    // Log lines need a name to show, so a key without one is logged under the name of its root.
    if (m_name.IsEmpty()) m_name = CGRegKey::NameFromHKeyRoot(key.m_keyWrite.GetHandleRoot());
    m_active = Begin(key, &m_first);
}

CGKeyTransaction::CGKeyTransaction(CGKey& first, CGKey& second) : CGKeyTransaction(first) {
    if (!m_active) return;
    // The first key's transaction is already open here, so a failure on the second must undo it;
    // Rollback also makes IsActive false.
    if (!Begin(second, &m_second)) {
        Rollback();
        return;
    }
    // Pairing needs two registry transactions; with a document on either side the parts are
    // finished one by one.
    if (!m_first.txn || !m_second.txn) return;
    // Two layer files: committed as one, the user layer's commit carrying a
    // redo record of the machine layer's change. On one file (or inside
    // another transaction of a layer) the second nests and the two commit
    // in turn.
    const LONG rc = NPlat::RegPairTransactions(m_first.txn, m_second.txn);
    m_paired = rc == ERROR_SUCCESS;
    // ERROR_INVALID_PARAMETER is accepted as "cannot be paired": the object stays active and
    // Commit takes the two in turn. Other errors end it.
    if (!m_paired && rc != ERROR_INVALID_PARAMETER) {
        LogNotStored(10592, m_name, L"settings cannot be changed", NGUtil::StrError(static_cast<DWORD>(rc)));
        Rollback();
    }
}

CGKeyTransaction::~CGKeyTransaction() {
    if (m_active) Rollback();
}

bool CGKeyTransaction::Commit() {
    if (!m_active) return false;
    m_active = false;
    LONG rc = ERROR_SUCCESS;
    if (m_paired) {
        rc = NPlat::RegCommitTransactionPair(m_first.txn, m_second.txn);
        m_first.txn = m_second.txn = nullptr;
    } else {
        // The inner one first; after a failure the rest is undone.
        for (SPart* part : {&m_second, &m_first}) {
            // If m_second fails to commit, rc keeps that error, so m_first takes the else branch
            // and is rolled back.
            if (part->txn && rc == ERROR_SUCCESS) rc = NPlat::RegCommitTransaction(part->txn);
            else if (part->txn) NPlat::RegRollbackTransaction(part->txn);
            part->txn = nullptr;
            part->undo.reset();
        }
    }
    if (rc == ERROR_SUCCESS) return true;
    LogNotStored(10596, m_name, L"settings not changed", NGUtil::StrError(static_cast<DWORD>(rc)));
    return false;
}

void CGKeyTransaction::Rollback() {
    if (!m_active) return;
    m_active = false;
    // An empty m_second is normal with one key, so only an empty m_first clears this.
    bool whole = true;
    for (SPart* part : {&m_second, &m_first}) {
        if (part->txn) {
            NPlat::RegRollbackTransaction(part->txn);
            part->txn = nullptr;
        } else if (part->undo) {
            part->undo->Restore();
            part->undo.reset();
        } else if (part == &m_first) {
            // A configuration document without a copy to put back.
            whole = false;
        }
    }
    if (!whole) {
        LogNotStored(10596, m_name, L"settings changed in part", L"a change failed");
        return;
    }
    LogNotStored(10596, m_name, L"settings not changed", L"a change failed; the stored settings stay as they were");
}

bool CGKeyTransaction::End(bool ok) {
    if (ok) return Commit();
    Rollback();
    return false;
}
