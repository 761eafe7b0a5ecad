// CVFilter: an immutable image filter shared as ref_ptr<const CVFilter>. It
// changes the decoded, normalised samples of one frame before the display
// maps them; other deliverables derive filters of their own from it.
#pragma once

#include "basecraft/refobject.h"
#include "codec/codecmetadata.h"
#include "platform/cstring.h"

class CFileStore;
class CGKey;

class CVFilter : public CRefObject {
public:
    CVFilter(const CString& type, const CString& name);

    CString GetFilterName() const { return m_name; }
    CString GetFilterType() const { return m_type; }

    // Same type and name, letter case aside; false for null.
    virtual bool IsEqual(const CVFilter* other) const;
    // "Name", then "Type"; false at the first failed write.
    virtual bool SaveToRegistry(CGKey* key) const;
    // Turns the format of the source into that of the filtered pixels.
    virtual void ProcessMetaData(CCodecMetaData* format) const;

    // The digital-subtraction filter of the common image settings answers
    // true: it works on logarithmic data, so the modality transform is bypassed.
    virtual bool IsDigitalSubtraction() const { return false; }

    // A new buffer with the filtered frame; empty when the format cannot be
    // filtered (the caller then has no pixels to show for the frame). An
    // interleaved 8-bit RGB frame is filtered plane by plane.
    CFileStore Process(CFileStore source, const CCodecMetaData& format) const;

protected:
    ~CVFilter() override = default;

    // Logs error 11621 for a format the filters cannot handle.
    static void LogUnhandledFormat(const CCodecMetaData& format);

private:
    // Filters one or several planes (format's planar flag) into dest, which
    // has the source's layout; false when the format cannot be filtered.
    virtual bool DoProcessFilter(void* dest, const void* source, const CCodecMetaData& format) const = 0;

    CString m_name;
    CString m_type;
};
