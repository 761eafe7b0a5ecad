// Probe of the factory tests: the process's codec factory is made once, from
// the folder the codec library was loaded from, so each folder arrangement
// needs a process of its own. Usage: codec_factory_probe LOG UID...
// Writes the log to LOG and, per UID, one line: the UID, the codec's
// description and what decoding the bytes 01 02 03 with it gives (the bytes
// in hex, or "error: " and the exception's text), separated by tabs.
#include "basecraft/filestore.h"
#include "codec/codec.h"
#include "codec/codecexception.h"
#include "testsupport/logcapture.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    NTest::CLogCapture log(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::unique_ptr<CCodec> codec = CCodec::CreateInstance(CGUID(CString::FromUtf8(argv[i])));
        CCodecMetaData meta;
        meta.m_nBitsAllocated = meta.m_nBitsStored = 8;
        meta.m_nHighBit = 7;
        meta.m_size = CSize(3, 1);
        meta.m_nSamplesPerPixel = 1;
        CFileStore encoded = CFileStore::CreateMemory(3);
        std::memcpy(encoded.GetData(), "\x01\x02\x03", 3);
        std::string result;
        try {
            CFileStore plain;
            codec->DecodeX(&plain, encoded, meta, nullptr);
            char hex[3];
            for (DWORD b = 0; b < plain.GetLength(); ++b) {
                std::snprintf(hex, sizeof hex, "%02x", plain.GetData()[b]);
                result += hex;
            }
        } catch (const CCodecException& e) {
            result = "error: " + e.ToString().ToUtf8();
        }
        std::printf("%s\t%s\t%s\n", argv[i], codec->GetInfo().ToString().ToUtf8().c_str(), result.c_str());
    }
    return 0;
}
