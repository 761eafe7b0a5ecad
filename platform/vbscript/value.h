// Values of the VBScript language: Variant subtypes, arrays of any rank,
// the language's coercions and its runtime errors with their numbers.
#pragma once

#include "platform/comauto.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace vbs {

// The bytes that one engine's texts and arrays hold, against its bound (0:
// none). A block is charged to the heap of the run in progress on its
// thread (none outside runs) and given back to the heap that took it, which
// lives as long as the engine or its last block.
struct Heap {
    explicit Heap(std::size_t bound) : limit(bound) {}
    std::atomic<std::size_t> used{0};
    const std::size_t limit;
    std::atomic<long> refs{1};
};
Heap* NewHeap(std::size_t limit);
void ReleaseHeap(Heap* heap) noexcept;
// Makes a heap the one that the thread's allocations are charged to until
// the scope ends.
class HeapScope {
public:
    explicit HeapScope(Heap* heap);
    ~HeapScope();
    HeapScope(const HeapScope&) = delete;
    HeapScope& operator=(const HeapScope&) = delete;

private:
    Heap* m_previous;
};
// Past the bound the allocation raises "Out of memory", which no error
// handler of the script catches.
void* HeapAllocate(std::size_t bytes);
void HeapFree(void* block) noexcept;

template <class C>
struct TextAllocator {
    using value_type = C;
    TextAllocator() = default;
    template <class U>
    TextAllocator(const TextAllocator<U>&) {}
    C* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(C)) throw std::bad_array_new_length();
        return static_cast<C*>(HeapAllocate(n * sizeof(C)));
    }
    void deallocate(C* p, std::size_t) noexcept { HeapFree(p); }
    template <class U>
    bool operator==(const TextAllocator<U>&) const {
        return true;
    }
};
// The texts of scripts' values, charged to their engine's heap.
using Text = std::basic_string<wchar_t, std::char_traits<wchar_t>, TextAllocator<wchar_t>>;

enum class T { Empty, Null, Bool, Int, Long, Double, Date, String, Object, Array };

struct Array;
struct Value;

// Counts the array elements alive in the process, so that scripts together
// cannot hold more than a bounded number; beyond it allocation raises
// "Out of memory".
void ReserveElements(std::size_t n);
void ReleaseElements(std::size_t n) noexcept;
template <class V>
struct CountedAllocator {
    using value_type = V;
    CountedAllocator() = default;
    template <class U>
    CountedAllocator(const CountedAllocator<U>&) {}
    V* allocate(std::size_t n) {
        ReserveElements(n);
        try {
            if (n > SIZE_MAX / sizeof(V)) throw std::bad_array_new_length();
            return static_cast<V*>(HeapAllocate(n * sizeof(V)));
        } catch (...) {
            ReleaseElements(n);
            throw;
        }
    }
    void deallocate(V* p, std::size_t n) noexcept {
        HeapFree(p);
        ReleaseElements(n);
    }
    template <class U>
    bool operator==(const CountedAllocator<U>&) const {
        return true;
    }
};

struct Value {
    T t = T::Empty;
    long long i = 0; // Bool (-1 or 0), Int, Long
    double d = 0; // Double, Date
    Text s;
    std::shared_ptr<Array> a;
    CComPtr<IDispatch> o; // null: Nothing

    static Value Bool(bool b) {
        Value v;
        v.t = T::Bool;
        v.i = b ? -1 : 0;
        return v;
    }
    static Value Num(long long n); // Integer, Long or Double by size
    static Value Dbl(double x) {
        Value v;
        v.t = T::Double;
        v.d = x;
        return v;
    }
    static Value Str(Text x) {
        Value v;
        v.t = T::String;
        v.s = std::move(x);
        return v;
    }
    static Value Str(std::wstring_view x) { return Str(Text(x)); }
    static Value Str(const wchar_t* x) { return Str(Text(x)); }
    static Value Date(double x) {
        Value v;
        v.t = T::Date;
        v.d = x;
        return v;
    }
    static Value Null() {
        Value v;
        v.t = T::Null;
        return v;
    }
    bool IsNumeric() const { return t == T::Bool || t == T::Int || t == T::Long || t == T::Double || t == T::Date; }
};

struct Array {
    std::vector<long> lower, upper; // per dimension, first dimension first
    std::vector<Value, CountedAllocator<Value>> data; // first dimension varies fastest
    std::size_t Index(const std::vector<long>& at) const; // throws 9
};

// A runtime error of the language.
struct Error {
    long number;
    std::wstring text;
    bool fatal = false; // not catchable by On Error Resume Next
};
[[noreturn]] void Raise(long number);
[[noreturn]] void RaiseText(long number, std::wstring text);
std::wstring ErrorText(long number);

double ToDouble(const Value& v); // 13 for texts that are no number, 94 for Null
long long ToLong(const Value& v); // banker's rounding, 6 on overflow
bool ToBool(const Value& v);
Text ToStr(const Value& v);
bool ParseNumber(std::wstring_view s, double* out);
std::wstring FormatDouble(double x);
std::wstring FormatDate(double d);
double MakeDate(long y, long m, long d);
void SplitDate(double d, int* y, int* m, int* day, int* h, int* mi, int* s);
std::shared_ptr<Array> CloneArray(const std::shared_ptr<Array>& a);

// Conversions to and from automation values.
Value FromVariant(const VARIANT& v);
void ToVariant(const Value& v, VARIANT* out);

} // namespace vbs
