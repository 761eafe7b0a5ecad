// NCnSend::OpenObjectFile and NCnSend::TranscodeObject: an object's Part 10
// file opened at its data set, as a storage request sends it, and the same
// object written anew in another transfer syntax (pixel data decoded or
// coded through the codecs) when the peer takes none of the file's own.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"

#include <memory>

class CFile;

namespace NCnSend {

struct SObjectFile {
    CGUID m_sopClass;
    CGUID m_sopInstance;
    CGUID m_transferSyntax;
    // At the first byte of the data set.
    std::shared_ptr<CFile> m_dataSet;
};

// The SOP class and instance UIDs are the data set's (the meta
// information's when it has none). False, with the reason, when the file
// cannot be read as a Part 10 file.
bool OpenObjectFile(const CString& path, SObjectFile* object, CString* why);

// The codec parameters of a lossy syntax that a destination asks for
// without giving any: the quality of lossy JPEG.
inline constexpr const wchar_t* kDefaultLossyParameters = L"90";

// Writes the object of source as a Part 10 file at target in the transfer
// syntax, coded with the codec's parameters (kDefaultLossyParameters for a
// lossy syntax when empty); false, with the reason and nothing left at
// target, when no codec can bring its pixel data there.
bool TranscodeObject(const CString& source, const CGUID& transferSyntax, const CString& target, CString params,
                     CString* why);

} // namespace NCnSend
