#include "toolsuite/commands/commoncommandhandler.h"

#include <memory>

// Made on the first call, from any thread (the language guards a local static's start).

CCommonCommandHandler* CCommonCommandHandler::Instance() {
    static const std::unique_ptr<CCommonCommandHandler> s_qtype = std::make_unique<CCommonCommandHandler>();
    return s_qtype.get();
}
