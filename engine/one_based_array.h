#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace orvane {

// A fixed array whose elements are numbered 1..N, as the program's tables number them
// (angle 1 is 0 degrees, size 1 is the first size of a run). Storage is contiguous, so
// data() can be handed to loops that run over elements 1..n as data()[0..n-1].
template <typename T, std::size_t N> struct OneBasedArray
{
    std::array<T, N> items{};

    static constexpr std::size_t size() { return N; }

    T& operator[](std::size_t i)
    {
        assert(i >= 1 && i <= N);
        return items[i - 1];
    }
    const T& operator[](std::size_t i) const
    {
        assert(i >= 1 && i <= N);
        return items[i - 1];
    }

    T* data() { return items.data(); }
    const T* data() const { return items.data(); }

    bool operator==(const OneBasedArray&) const = default;
};

} // namespace orvane
