// CRegReadScope: a read transaction of the registry held for a scope, for
// code that reads many values in a row (RegBeginReadTransaction); without
// one (it could not begin) the reads run as they would anyway.
#pragma once

#include "platform/registry.h"

namespace NPlat {

class CRegReadScope {
public:
    explicit CRegReadScope(HKEY key) {
        if (RegBeginReadTransaction(key, &m_txn) != ERROR_SUCCESS) m_txn = nullptr;
    }
    ~CRegReadScope() {
        if (m_txn) RegCommitTransaction(m_txn);
    }
    CRegReadScope(const CRegReadScope&) = delete;
    CRegReadScope& operator=(const CRegReadScope&) = delete;

private:
    HREGTXN m_txn = nullptr;
};

} // namespace NPlat
