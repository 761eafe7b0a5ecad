// RG<T>: the growable array of values that interfaces between deliverables
// use (the framework's CArray shape over std::vector).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <vector>

template <class T>
class RG {
public:
    RG() = default;
    RG(std::initializer_list<T> items) : m_v(items) {}

    int GetSize() const { return static_cast<int>(m_v.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_v.empty(); }
    int GetUpperBound() const { return GetSize() - 1; }
    // Grows with value-initialised elements or shrinks.
    void SetSize(int size) { m_v.resize(size > 0 ? static_cast<std::size_t>(size) : 0); }
    void RemoveAll() { m_v.clear(); }

    const T& GetAt(int i) const { return m_v.at(Index(i)); }
    T& ElementAt(int i) { return m_v.at(Index(i)); }
    void SetAt(int i, const T& v) { m_v.at(Index(i)) = v; }
    const T& operator[](int i) const { return m_v.at(Index(i)); }
    T& operator[](int i) { return m_v.at(Index(i)); }
    T* GetData() { return m_v.data(); }
    const T* GetData() const { return m_v.data(); }

    // Index of the new element.
    int Add(const T& v) {
        m_v.push_back(v);
        return GetSize() - 1;
    }
    int Add(T&& v) {
        m_v.push_back(std::move(v));
        return GetSize() - 1;
    }
    // Index of the first appended element.
    int Append(const RG& other) {
        const int first = GetSize();
        m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end());
        return first;
    }
    void Copy(const RG& other) { m_v = other.m_v; }
    void InsertAt(int i, const T& v, int count = 1) {
        if (i < 0 || i > GetSize()) throw std::out_of_range("RG::InsertAt");
        m_v.insert(m_v.begin() + i, count > 0 ? static_cast<std::size_t>(count) : 0, v);
    }
    void RemoveAt(int i, int count = 1) {
        if (i < 0 || count < 0 || i + count > GetSize()) throw std::out_of_range("RG::RemoveAt");
        m_v.erase(m_v.begin() + i, m_v.begin() + i + count);
    }

    auto begin() { return m_v.begin(); }
    auto end() { return m_v.end(); }
    auto begin() const { return m_v.begin(); }
    auto end() const { return m_v.end(); }
    std::vector<T>& Vector() { return m_v; }
    const std::vector<T>& Vector() const { return m_v; }

    friend bool operator==(const RG& a, const RG& b) { return a.m_v == b.m_v; }

private:
    static std::size_t Index(int i) {
        if (i < 0) throw std::out_of_range("RG index");
        return static_cast<std::size_t>(i);
    }
    std::vector<T> m_v;
};
