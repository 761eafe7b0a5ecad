// The exceptions of the PACS archive image files: the reader's for a file
// whose structure cannot be read, the writer's, and the thumbnail
// sequence's. Each holds only its message.
#pragma once

#include "basecraft/exceptions.h"

class CPacsFileReaderException : public CGException {
public:
    explicit CPacsFileReaderException(const CString& message) : CGException(message) {}
    CPacsFileReaderException(const CPacsFileReaderException&) = default;
    ~CPacsFileReaderException() override;
    CGException* CreateCopy() const override;
};

class CPacsFileWriterException : public CGException {
public:
    explicit CPacsFileWriterException(const CString& message) : CGException(message) {}
    CPacsFileWriterException(const CPacsFileWriterException&) = default;
    ~CPacsFileWriterException() override;
    CGException* CreateCopy() const override;
};

class CSequencePacsIconException : public CGException {
public:
    explicit CSequencePacsIconException(const CString& message) : CGException(message) {}
    CSequencePacsIconException(const CSequencePacsIconException&) = default;
    ~CSequencePacsIconException() override;
    CGException* CreateCopy() const override;
};
