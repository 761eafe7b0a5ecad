// What every server session of the services does with a request and its
// answer: reading the request whole through its class, writing the answer
// block, and the "Retu" block of a result code.
#pragma once

#include "fieldkit/module.h"
#include "fieldkit/ostrelid.h"

namespace NSvcBridge {

// The request through its class's Read, which keeps every slot inside the block.
bool ReadRequest(CDModule* message, const OSTREL_ID* block);
// Writes the message into the slot; the slot stays empty when it cannot.
bool WriteReply(const CDModule& message, OSTREL_ID** reply);
// A "Retu" block with the code; null when it cannot be written.
OSTREL_ID* ReturnBlock(unsigned long code);

} // namespace NSvcBridge
