// CDImageFrame: one frame of an image, the image (not owned) and the frame
// index from 0.
#pragma once

class CDImage;

struct CDImageFrame {
    CDImageFrame(const CDImage* image = nullptr, int frame = 0) : m_image(image), m_frame(frame) {}
    friend bool operator==(const CDImageFrame& a, const CDImageFrame& b) {
        return a.m_image == b.m_image && a.m_frame == b.m_frame;
    }

    const CDImage* m_image;
    int m_frame;
};
