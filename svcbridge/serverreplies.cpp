#include "svcbridge/serverreplies.h"

#include "svcbridge/coremessages.h"

namespace NSvcBridge {

bool ReadRequest(CDModule* message, const OSTREL_ID* block) {
    unsigned long length = block->GetLength();
    return message->Read(block, &length, nullptr) != 0;
}

bool WriteReply(const CDModule& message, OSTREL_ID** reply) {
    OSTREL_ID* block = nullptr;
    if (!message.Write(&block)) {
        OstrelFreeBlock(block);
        *reply = nullptr;
        return false;
    }
    *reply = block;
    return true;
}

OSTREL_ID* ReturnBlock(unsigned long code) {
    CDMOD_Return_01 ret;
    ret.m_value = static_cast<unsigned int>(code);
    OSTREL_ID* block = nullptr;
    if (!ret.Write(&block)) {
        OstrelFreeBlock(block);
        return nullptr;
    }
    return block;
}

} // namespace NSvcBridge
