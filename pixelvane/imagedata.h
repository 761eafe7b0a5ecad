// CVImageData: the display engine's per-image cache, attached to a CDImage
// as its user data and shared by every image context of that image: the
// automatic and full-range windows, the image's own window presets, the
// corner texts of both annotation levels and the two image texts.
#pragma once

#include "basecraft/rgq.h"
#include "modelcore/image.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/orient.h"
#include "platform/cstring.h"

#include <functional>
#include <utility>

class CDModalityLUT;
class CDPixelData;
class CVAnnotViewport;

class CVImageData : public CDImage::CUserData {
public:
    // The image's data, made and attached on first use; a process-wide
    // empty instance for a null image.
    static CVImageData* Get(CDImage* image);
    static const CVImageData* Get(const CDImage* image);
    static const CVImageData* Get(const CDImage& image) { return Get(&image); }

    CDImage* GetImage() const { return m_image; }

    // Unresolved (type automatic) without an image and for a frame that
    // gives no range: all padding, not decodable. Cached only for the
    // representative frame and only when resolved.
    CDWindowLevel GetAutoWindowLevel(int frame, const CDModalityLUT& lut);
    // Every value the stored bits can hold, through the modality LUT.
    CDWindowLevel GetWindowLevelFullRange(const CDModalityLUT& lut);
    // The smallest and largest modality value of the frame, padding
    // skipped; false when the frame gives none (all padding, not
    // decodable, no image). Colour images give (0, 255).
    bool ComputeMinMaxPixelValue(int frame, const CDModalityLUT& lut, std::pair<double, double>* range) const;

    // While one lives, the min/max pass of its frame reads the samples that
    // fetch gives, a display's own decode of that frame (unfiltered, at full
    // resolution), instead of decoding the frame once more; a null answer
    // counts as a frame that cannot be decoded. Made and dropped on the
    // thread that draws the image.
    class CLentSamples {
    public:
        CLentSamples(CDImage* image, int frame, std::function<const CDPixelData*()> fetch);
        ~CLentSamples();
        CLentSamples(const CLentSamples&) = delete;
        CLentSamples& operator=(const CLentSamples&) = delete;

    private:
        friend class CVImageData;
        CVImageData* m_data;
        int m_frame;
        std::function<const CDPixelData*()> m_fetch;
        const CLentSamples* m_outer;
    };

    // Appends a copy of each of the image's window settings, in its order.
    void AccumulateWindowLevelPresets(RGQ<CDWindowLevel>* out) const;

    // The corner texts of the level (basic for level 1, full otherwise),
    // made on first use.
    RGQ<CVAnnotViewport>& GetViewportAnnots(EVAnnotLevel level);

    // Worked out once from the image unless set.
    CString GetPermanentAnnotText();
    // Line breaks become " | ".
    void SetPermanentAnnotText(const CString& text);
    // Empty when none was set.
    CString GetUserAnnotText() const;
    void SetUserAnnotText(const CString& text);

    // Forgets the corner texts, the presets and the permanent text; the
    // cached windows and the user text stay.
    void Invalidate();

protected:
    ~CVImageData() override;

private:
    explicit CVImageData(CDImage* image);

    CDImage* m_image;
    const CLentSamples* m_lent = nullptr;
    RGQ<CVAnnotViewport> m_basicAnnots;
    RGQ<CVAnnotViewport> m_fullAnnots;
    mutable RGQ<CDWindowLevel> m_presets;
    mutable bool m_presetsRead = false;
    CDWindowLevel m_autoWindowLevel;
    CDWindowLevel m_fullRange;
    bool m_permanentTextSet = false;
    CString m_permanentText;
    bool m_userTextSet = false;
    CString m_userText;
};
