#include "tagstream/pixeldata.h"

#include "tagstream/transfersyntax.h"

#include <stdexcept>

namespace NDcm {
namespace {

template <class T>
T& At(const std::vector<std::unique_ptr<T>>& list, int index, const char* what) {
    if (index < 0 || index >= static_cast<int>(list.size())) throw std::out_of_range(what);
    return *list[static_cast<std::size_t>(index)];
}

} // namespace

CFrame::CFrame(const CFrame& other) { *this = other; }

CFrame& CFrame::operator=(const CFrame& other) {
    if (this == &other) return *this;
    m_fragments.clear();
    for (const auto& fragment : other.m_fragments) AddFragment(*fragment);
    return *this;
}

CFrame::~CFrame() = default;

void CFrame::AddFragment(const CFragment& fragment) { m_fragments.push_back(std::make_unique<CFragment>(fragment)); }

unsigned int CFrame::GetLength() const {
    unsigned int length = 0;
    for (const auto& fragment : m_fragments) length += fragment->GetLength();
    return length;
}

const CFragment& CFrame::GetFragment(int index) const { return At(m_fragments, index, "CFrame::GetFragment"); }
CFragment& CFrame::GetFragment(int index) { return At(m_fragments, index, "CFrame::GetFragment"); }

CPixelData::CPixelData() : m_transferSyntax(CString()) {}

CPixelData::~CPixelData() { DeleteFramesFrom(0); }

bool CPixelData::IsCompressed() const { return IsCompressedTS(m_transferSyntax); }

const CFrame& CPixelData::GetFrame(int index) const { return At(m_frames, index, "CPixelData::GetFrame"); }
CFrame& CPixelData::GetFrame(int index) { return At(m_frames, index, "CPixelData::GetFrame"); }

void CPixelData::DeleteFramesFrom(int index) {
    if (index < 0) index = 0;
    if (index < static_cast<int>(m_frames.size())) m_frames.resize(static_cast<std::size_t>(index));
}

void CPixelData::Empty() {
    DeleteFramesFrom(0);
    m_transferSyntax = CGUID();
}

void CPixelData::Copy(const CPixelData& other) {
    if (this == &other) return;
    Empty();
    for (const auto& frame : other.m_frames) m_frames.push_back(std::make_unique<CFrame>(*frame));
    m_transferSyntax = other.m_transferSyntax;
}

bool CPixelData::SetFrames(std::vector<std::unique_ptr<CFrame>>* frames, CGUID transferSyntax) {
    Empty();
    m_transferSyntax = transferSyntax;
    for (auto& frame : *frames) m_frames.push_back(std::move(frame));
    frames->clear();
    return true;
}

unsigned int CPixelData::GetLength() const {
    if (IsCompressed()) return 0xFFFFFFFF;
    if (m_frames.empty() || m_frames.front()->GetFragmentCount() == 0) return 0;
    return static_cast<unsigned int>(m_frames.size()) * m_frames.front()->GetFragment(0).GetLength();
}

} // namespace NDcm
