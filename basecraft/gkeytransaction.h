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
//
// A save that writes both layers (a machine key and a user's key) takes one
// transaction over both keys: its commit stores the change of both layers or
// of neither, also when the process is killed between the two files'
// commits (the user layer's commit carries a redo record of the machine
// layer's change, finished when the layers are next opened).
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
    // Over two keys, usually in the two layers (machine key first): stored
    // in both or in neither.
    CGKeyTransaction(CGKey& first, CGKey& second);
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
    // One key's part: a transaction of its layer, or a copy of its
    // document's element.
    struct SPart {
        HREGTXN txn = nullptr;
        std::unique_ptr<CConfigurationUndo> undo;
    };
    bool Begin(CGKey& key, SPart* part);

    CString m_name;
    SPart m_first;
    // The second key's, in a transaction over two keys.
    SPart m_second;
    // Whether the two are transactions of two layer files, committed as one.
    bool m_paired = false;
    bool m_active = false;
};
