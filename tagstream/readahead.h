// NDcm::CReadAhead: one read of a file range on a worker thread of the
// toolkit, started ahead of use and waited for once. The worker reads
// with positional reads through a duplicate of the caller's handle, so the
// caller's file position and lifetime do not matter to it.
#pragma once

#include "basecraft/filestore.h"
#include "platform/cstring.h"

#include <functional>
#include <memory>

namespace NDcm {

class CReadAhead {
public:
    // Queues the read of length bytes at offset of the open descriptor fd;
    // null, with errno set, when the descriptor cannot be duplicated or the
    // memory not had. then, when given, runs on the worker with the bytes
    // once all of them arrived, before the read counts as done.
    static std::shared_ptr<CReadAhead> Start(int fd, ULONGLONG offset, unsigned int length,
                                             std::function<void(const CFileStore&)> then = {});
    ~CReadAhead();
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // Waits for the read; its bytes, or an empty store when it fell short
    // or failed (errno-style code in *error, 0 for a short read).
    CFileStore Wait(int* error);
    // Waits without taking the bytes; a read not yet started is dropped.
    void Cancel();

    struct SState;

private:
    explicit CReadAhead(std::shared_ptr<SState> state) : m_state(std::move(state)) {}
    std::shared_ptr<SState> m_state;
};

} // namespace NDcm
