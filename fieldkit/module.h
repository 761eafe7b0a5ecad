// CDModule: the base of every service message: its four-character code and
// version, by which a received block is recognised, a read flag, and the
// virtual operations through which a session writes a message into a new
// block and reads one from a received block. A message never owns a block.
#pragma once

#include "basecraft/rg.h"
#include "fieldkit/ostrelid.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"

namespace NDcm {
class CSet;
}

class CDModule {
public:
    // Takes the first 4 characters of code (a longer code is cut).
    CDModule(const char* code, unsigned long version);
    CDModule(const CDModule&) = default;
    CDModule& operator=(const CDModule&) = default;
    virtual ~CDModule() = default;

    virtual int Write(void* block, unsigned long* length) const;
    // A new block for *out, which then belongs to the caller, also when the
    // result is 0 (the block could not be filled).
    virtual int Write(OSTREL_ID** out) const;
    virtual int Copy(CDModule* other);
    // The total length of the block that Write makes.
    virtual unsigned long GetSize() const = 0;
    // Decodes a received block of *length bytes; *length becomes the length
    // the head gives, or 0 when the block is refused.
    virtual int Read(const void* block, unsigned long* length, NDcm::CSet* set);
    virtual void Read(const void* block, unsigned long* length);
    virtual bool ReadFromDICOM(const NDcm::CSet& set, RG<NDcm::CTag>* tags);

    void SetRetired(int retired) { m_retired = retired; }
    int GetRetired() const { return m_retired; }
    // 1 once a received block has been decoded into the message.
    int IsRead() const { return m_read; }
    unsigned long GetVersion() const { return m_version; }
    // The 4 code bytes, not terminated.
    const char* GetIDTag() const { return m_code; }
    CString GetIDTagForLogging() const;
    // 1 when code is not null and its first 4 bytes are the code.
    int HasID(const char* code) const;
    // 1 when the block's code is the message's, compared as C strings over
    // at most 4 characters.
    int CheckTag(const OSTREL_ID* head) const;
    int CheckVersion(const OSTREL_ID* head) const;

protected:
    int m_read = 0;
    // Copied with the message; nothing reads it.
    int m_second = 2;
    char m_code[4];
    unsigned long m_version;
    int m_retired = 0;
};
