// MCompressorExpander: the interface through which the codecs drive a
// compression engine ("CE"). An engine is created for one image description
// by CEManager, prepared with InitCompress or InitExpand, used by one thread
// and deleted by its caller. Sizes are in bytes; the size arguments go in as
// what is offered and come back as what was consumed or written.
#pragma once

#include "finepack/engines/ceerrors.h"

#include <string>

struct CEImageDesc;

class MCompressorExpander {
public:
    explicit MCompressorExpander(CEImageDesc* desc);
    MCompressorExpander(const MCompressorExpander&) = delete;
    MCompressorExpander& operator=(const MCompressorExpander&) = delete;
    virtual ~MCompressorExpander();

    virtual bool InitCompress() = 0;
    virtual bool Compress(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) = 0;
    // Finishes the stream into the destination.
    virtual bool EndCompress(void* destination, unsigned* destinationSize) = 0;
    virtual bool InitExpand() = 0;
    virtual bool Expand(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) = 0;

    // Resolution levels, for the engines that have them; the others have one
    // level, the image.
    virtual bool ExpandToLevel(const void* source, unsigned sourceSize, void* destination, int level);
    virtual int GetLevelCount() const;
    virtual int GetLevelStreamSize(int level) const;
    virtual int GetLevelForSize(int rows, int columns) const;
    virtual int GetLevelRows(int level) const;
    virtual int GetLevelColumns(int level) const;
    virtual bool SetStripSize(int count);
    // The region of the description: its rows and columns at the origin.
    virtual bool GetRegion(int* rows, int* columns, int* top, int* left, bool* flag) const;
    virtual void SetType(int type);
    // Uncompressed over compressed bytes of the compress, respectively
    // expand calls so far; 0 before any.
    virtual double GetCompressionRatio() const;
    virtual double GetExpansionRatio() const;
    // Progressive expansion, for the engines that stream it.
    virtual bool BeginExpand(const void* source, unsigned sourceSize, int reserved1, int reserved2);
    virtual int AppendData(const void* source, unsigned* sourceSize);
    virtual bool ExpandLevel(int level, void* destination);

    const char* GetErrorText() const { return CeErrorText(m_error); }
    int GetErrorCode() const { return m_error; }
    const std::string& GetName() const { return m_name; }
    int GetType() const { return m_type; }
    int GetStripSize() const { return m_stripSize; }
    double GetSizeRatio() const { return m_sizeRatio; }
    CEImageDesc* GetDescription() const { return m_desc; }
    // The region-of-interest switch: tiled streams where the engine has them.
    void SetRegionSwitch(bool on) { m_region = on; }
    bool GetRegionSwitch() const { return m_region; }

protected:
    // Sets the error code and answers false, for `return Fail(code);`.
    bool Fail(int code) {
        m_error = code;
        return false;
    }

    std::string m_name = "Unknown";
    int m_error = ceNoError;
    int m_type = 0;
    int m_stripSize = 0;
    double m_sizeRatio = 1.0;
    CEImageDesc* m_desc = nullptr;
    bool m_region = true;
};
