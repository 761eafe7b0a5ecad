/*
 * Defines the destructors and the heap copies of the archive file exceptions, so that code knowing
 * only CGException can duplicate one with its full type.
 */
#include "archlink/archivefile/pacsfileexceptions.h"

#include <new>

CPacsFileReaderException::~CPacsFileReaderException() = default;
// Gives null when there is no memory for the object.
CGException* CPacsFileReaderException::CreateCopy() const { return new (std::nothrow) CPacsFileReaderException(*this); }

CPacsFileWriterException::~CPacsFileWriterException() = default;
CGException* CPacsFileWriterException::CreateCopy() const { return new (std::nothrow) CPacsFileWriterException(*this); }

CSequencePacsIconException::~CSequencePacsIconException() = default;
CGException* CSequencePacsIconException::CreateCopy() const {
    return new (std::nothrow) CSequencePacsIconException(*this);
}
