// IAddResult: where the shared database clients hand each result of a
// query, together with the client that delivered it: a list or an item
// that fills its children.
#pragma once

#include <memory>

class CDBClient;

namespace NDcm {
class CSet;
}

class IAddResult {
public:
    virtual ~IAddResult() = default;
    // The sink may take the result over (leaving the pointer empty); it
    // takes its own reference when it keeps the client. False stops the query.
    virtual bool AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) = 0;
};
