// The word-processor documents over the writer module (writermodule.cpp),
// which is loaded when a process first opens one: only processes that
// show such documents map LibreOffice's libraries.
#include "platform/writer.h"

#include "platform/platformmodule.h"
#include "platform/writerapi.h"

namespace NPlat {

CWriterError::CWriterError(const CString& reason) : std::runtime_error(reason.ToUtf8()) {}
CWriterError::~CWriterError() = default;
IWriterField::~IWriterField() = default;
IWriterDocument::~IWriterDocument() = default;

namespace {

IWriterOffice* Office(bool load) {
    static IWriterOffice* s_office = nullptr;
    if (!s_office && load) {
        using Fn = IWriterOffice* (*)();
        const auto entry = reinterpret_cast<Fn>(PlatformModuleEntry("libLvPlatformWriter.so", "LvWriterOffice"));
        if (entry) s_office = entry();
    }
    return s_office;
}

} // namespace

std::shared_ptr<IWriterDocument> OpenWriterDocument(const CString& path) {
    IWriterOffice* office = Office(true);
    if (!office) throw CWriterError(L"the writer module libLvPlatformWriter.so cannot be loaded");
    return office->Open(path);
}

void StopWriter() {
    if (IWriterOffice* office = Office(false)) office->Stop();
}

int WriterProcessId() {
    IWriterOffice* office = Office(false);
    return office ? office->Pid() : 0;
}

} // namespace NPlat
