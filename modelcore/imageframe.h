// CDImageFrame: one frame of an image (a zero-based index), or the whole
// image with frame -1; the image is not owned.
#pragma once

class CDImage;

struct CDImageFrame {
    const CDImage* m_image = nullptr;
    int m_frame = -1;

    friend bool operator==(const CDImageFrame&, const CDImageFrame&) = default;
};
