// TUIBarIterator<T>: walks the control bars of kind T (or derived from it)
// of one frame, or of every desktop window of a desktop in turn, in the
// order the frames list them.
#pragma once

#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"

#include <cstddef>

template <class T>
class TUIBarIterator {
public:
    explicit TUIBarIterator(const CFrameWnd* frame) : m_pFrame(dynamic_cast<const SECFrameWnd*>(frame)) {
        if (!AdvanceBarPtr()) m_pFrame = nullptr;
    }
    explicit TUIBarIterator(const CUIDeskTop* desktop) : m_pDeskTop(desktop), m_nWnd(0) { NextFrame(); }

    TUIBarIterator& operator++() {
        ++m_nPos;
        if (!AdvanceBarPtr()) {
            m_pFrame = nullptr;
            if (m_pDeskTop) {
                ++m_nWnd;
                NextFrame();
            }
        }
        return *this;
    }
    explicit operator bool() const { return m_pFrame != nullptr; }
    operator T*() const { return GetCurrent(); }
    T& operator*() const { return *GetCurrent(); }
    T* operator->() const { return GetCurrent(); }
    // The frame holding the current bar (none at the end).
    const SECFrameWnd* GetFrameWnd() const { return m_pFrame; }

private:
    T* GetCurrent() const {
        return m_pFrame ? dynamic_cast<T*>(m_pFrame->GetControlBars()[m_nPos]) : nullptr;
    }
    // From the position on, the next bar of kind T in the current frame.
    bool AdvanceBarPtr() {
        if (!m_pFrame) return false;
        const auto& bars = m_pFrame->GetControlBars();
        while (m_nPos < bars.size() && !dynamic_cast<T*>(bars[m_nPos])) ++m_nPos;
        return m_nPos < bars.size();
    }
    // From window m_nWnd on, the first window that holds a bar of kind T.
    void NextFrame() {
        for (; m_nWnd < m_pDeskTop->GetDeskTopWndCount(); ++m_nWnd) {
            m_pFrame = m_pDeskTop->GetDeskTopWnd(m_nWnd);
            m_nPos = 0;
            if (AdvanceBarPtr()) return;
        }
        m_pFrame = nullptr;
    }

    const CUIDeskTop* m_pDeskTop = nullptr;
    const SECFrameWnd* m_pFrame = nullptr;
    int m_nWnd = -1;
    std::size_t m_nPos = 0;
};
