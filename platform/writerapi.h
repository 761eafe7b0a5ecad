// The entry of the writer module (writermodule.cpp) as writer.cpp calls it;
// kept apart from writer.h so that only the module and its forwarder see it.
#pragma once

#include "platform/writer.h"

namespace NPlat {

class IWriterOffice {
public:
    virtual ~IWriterOffice() = default;
    virtual std::shared_ptr<IWriterDocument> Open(const CString& path) = 0;
    virtual void Stop() = 0;
    virtual int Pid() = 0;
};

} // namespace NPlat
