// CDImageFrame: one frame of an image (a zero-based index), or the whole
// image with frame -1; the image is not owned.
#pragma once

class CDImage;

struct CDImageFrame {
    CDImageFrame(const CDImage* image = nullptr, int frame = -1) : m_image(image), m_frame(frame) {}

    const CDImage* m_image;
    int m_frame;

    friend bool operator==(const CDImageFrame&, const CDImageFrame&) = default;
};
