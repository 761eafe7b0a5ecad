// CGKeyTransaction: a change of a configuration key and of everything below
// it that is stored whole or not at all, for saves that replace a list of
// entries (deleting the stored ones and writing the new ones one by one).
// Until it ends, every change this thread makes in the key's layer belongs to
// it and stays unseen by other threads and processes; a crash or a failed
// write leaves the settings as they were before it. It covers the layer the
// key writes to: a layered key's user copy (made first when missing), a
// machine key's machine layer. While a configuration document stands in for
// the registry, the transaction keeps a copy of the key's element (holding
// the document from other threads until it ends) and a rollback puts it
// back; the document is written whole when it is saved.
#pragma once

#include "platform/cstring.h"
#include "platform/registry.h"

#include <memory>

class CConfigurationUndo;
class CGKey;

class CGKeyTransaction {
public:
    // Begins at once; when it cannot (logged) IsActive is false.
    explicit CGKeyTransaction(CGKey& key);
    // Rolls back what was not committed.
    ~CGKeyTransaction();
    CGKeyTransaction(const CGKeyTransaction&) = delete;
    CGKeyTransaction& operator=(const CGKeyTransaction&) = delete;

    bool IsActive() const { return m_active; }
    // Stores every change at once: true when stored, false (logged) when
    // none is.
    bool Commit();
    // Undoes every change, logged as a save that did not happen.
    void Rollback();
    // Commits when ok, else rolls back; whether the changes are stored.
    bool End(bool ok);

private:
    CString m_name;
    HREGTXN m_txn = nullptr;
    // A configuration document's key as the transaction began.
    std::unique_ptr<CConfigurationUndo> m_undo;
    bool m_active = false;
};
