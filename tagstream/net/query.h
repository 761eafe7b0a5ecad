// NDcm::IQuery: the query behind an SCP's C-FIND, C-MOVE and C-GET: it is
// started with the request's identifier and then hands out one match (or
// one object to transfer) at a time with a pending status, and no more
// with the final status. CLocalQuery, the default, supports no query.
#pragma once

#include "basecraft/guid.h"
#include "platform/types.h"

#include <memory>

namespace NDcm {

class CSet;
class CStatus;
class CThrobSCP;

// What a query is asked: by which SCP thread, with which identifier, on
// the context of which abstract syntax; the counter is the query's own.
struct CQueryCtx {
    CThrobSCP* m_thread = nullptr;
    const CSet* m_identifier = nullptr;
    CGUID m_abstractSyntax;
    DWORD m_counter = 0;
};

class IQuery {
public:
    virtual ~IQuery() = default;
    // Begins the query; false ends the operation with the status as set.
    virtual bool Start(CStatus* status, CQueryCtx* ctx) = 0;
    // The next match, with a pending status (0xFF00 or 0xFF01) while more
    // follow; null at the end, with the final status.
    virtual std::unique_ptr<CSet> Next(CStatus* status, CQueryCtx* ctx) = 0;
};

// Refuses every query: status 0x0110 (processing failure) with the
// comment "SCP does not support queries".
class CLocalQuery : public IQuery {
public:
    bool Start(CStatus* status, CQueryCtx* ctx) override;
    std::unique_ptr<CSet> Next(CStatus* status, CQueryCtx* ctx) override;
};

} // namespace NDcm
