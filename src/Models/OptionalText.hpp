#pragma once

// A text that may be absent, in 24 bytes. Up to 22 bytes are kept in place
// (dates, codes, account numbers and most labels), longer texts on the heap.
// Records of large lists hold several texts each: std::optional<std::string>
// takes 40 bytes and allocates from 16 bytes on, and a 100 000-line ledger
// pays for both in memory and in decoding time.
//
// Reads like std::optional<std::string>, except that the text comes out as a
// std::string_view (valid while the object lives and is not changed).

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vermix {

class OptionalText {
public:
    using value_type = std::string;

    OptionalText() noexcept { m_bytes[kTag] = kAbsent; }
    OptionalText(std::nullopt_t) noexcept : OptionalText() {}
    OptionalText(std::string_view text) { assignText(text.data(), text.size()); }
    OptionalText(const char* text) : OptionalText(std::string_view(text)) {}
    OptionalText(const std::string& text) : OptionalText(std::string_view(text)) {}
    OptionalText(const std::optional<std::string>& text) : OptionalText()
    {
        if (text)
            assignText(text->data(), text->size());
    }

    OptionalText(const OptionalText& other)
    {
        if (other.onHeap())
            assignText(other.heapData(), other.heapSize());
        else
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    }
    OptionalText(OptionalText&& other) noexcept
    {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.m_bytes[kTag] = kAbsent;
    }
    OptionalText& operator=(const OptionalText& other)
    {
        if (this != &other) {
            OptionalText copy(other);
            swap(copy);
        }
        return *this;
    }
    OptionalText& operator=(OptionalText&& other) noexcept
    {
        if (this != &other) {
            release();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.m_bytes[kTag] = kAbsent;
        }
        return *this;
    }
    ~OptionalText() { release(); }

    void swap(OptionalText& other) noexcept
    {
        unsigned char held[sizeof m_bytes];
        std::memcpy(held, m_bytes, sizeof m_bytes);
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        std::memcpy(other.m_bytes, held, sizeof m_bytes);
    }

    bool has_value() const noexcept { return m_bytes[kTag] != kAbsent; }
    explicit operator bool() const noexcept { return has_value(); }

    // The text; empty when absent (as std::optional, ask has_value() first).
    std::string_view operator*() const noexcept
    {
        if (onHeap())
            return {heapData(), heapSize()};
        if (!has_value())
            return {};
        return {reinterpret_cast<const char*>(m_bytes), m_bytes[kTag]};
    }
    std::string_view value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return **this;
    }
    std::string_view value_or(std::string_view fallback) const noexcept { return has_value() ? **this : fallback; }
    std::string str() const { return std::string(**this); }

    void reset() noexcept
    {
        release();
        m_bytes[kTag] = kAbsent;
    }
    void emplace(const char* data, std::size_t size)
    {
        if (!onHeap()) {
            assignText(data, size); // nothing to free, and a failed allocation leaves the text as it was
            return;
        }
        OptionalText text(std::string_view(data, size)); // the text may be this one's own
        *this = std::move(text);
    }
    void emplace(std::string_view text) { emplace(text.data(), text.size()); }

    friend bool operator==(const OptionalText& a, const OptionalText& b) noexcept
    {
        return a.has_value() == b.has_value() && *a == *b;
    }
    friend bool operator==(const OptionalText& a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend bool operator==(const OptionalText& a, std::string_view b) noexcept { return a.has_value() && *a == b; }
    friend bool operator==(const OptionalText& a, const char* b) noexcept { return a == std::string_view(b); }
    friend bool operator==(const OptionalText& a, const std::string& b) noexcept { return a == std::string_view(b); }
    friend bool operator==(const OptionalText& a, const std::optional<std::string>& b) noexcept
    {
        return b ? a == std::string_view(*b) : !a.has_value();
    }

    friend std::ostream& operator<<(std::ostream& out, const OptionalText& text)
    {
        if (!text)
            return out << "(absent)";
        return out << '"' << *text << '"';
    }

private:
    static constexpr std::size_t kTag = 23;
    static constexpr std::size_t kInline = 22;
    static constexpr unsigned char kHeap = 0x40;
    static constexpr unsigned char kAbsent = 0x80;

    bool onHeap() const noexcept { return m_bytes[kTag] == kHeap; }
    const char* heapData() const noexcept
    {
        const char* data;
        std::memcpy(&data, m_bytes, sizeof data);
        return data;
    }
    std::size_t heapSize() const noexcept
    {
        std::uint64_t size;
        std::memcpy(&size, m_bytes + 8, sizeof size);
        return std::size_t(size);
    }
    void release() noexcept
    {
        if (onHeap())
            delete[] heapData();
    }
    // The first and last N bytes of a text of N to 2N bytes, read whole
    // before anything is written (the text may be this one's own).
    template <std::size_t N>
    void copyEnds(const char* data, std::size_t size) noexcept
    {
        unsigned char first[N];
        unsigned char last[N];
        std::memcpy(first, data, N);
        std::memcpy(last, data + size - N, N);
        std::memcpy(m_bytes, first, N);
        std::memcpy(m_bytes + size - N, last, N);
    }
    // Up to kInline bytes into place in fixed-size pieces: a large list copies
    // millions of short texts, and a call to memmove costs more than the copy.
    void copyShort(const char* data, std::size_t size) noexcept
    {
        if (size >= 16) {
            copyEnds<16>(data, size);
        } else if (size >= 8) {
            copyEnds<8>(data, size);
        } else if (size >= 4) {
            copyEnds<4>(data, size);
        } else if (size > 0) {
            const char a = data[0], b = data[size / 2], c = data[size - 1];
            m_bytes[0] = static_cast<unsigned char>(a);
            m_bytes[size / 2] = static_cast<unsigned char>(b);
            m_bytes[size - 1] = static_cast<unsigned char>(c);
        }
    }

    // Over an absent or inline text (nothing to free).
    void assignText(const char* data, std::size_t size)
    {
        if (size <= kInline) {
            copyShort(data, size);
            m_bytes[kTag] = static_cast<unsigned char>(size);
            return;
        }
        char* copy = new char[size];
        std::memcpy(copy, data, size);
        const std::uint64_t length = size;
        std::memcpy(m_bytes, &copy, sizeof copy);
        std::memcpy(m_bytes + 8, &length, sizeof length);
        m_bytes[kTag] = kHeap;
    }

    alignas(8) unsigned char m_bytes[24];
};

static_assert(sizeof(OptionalText) == 24);

} // namespace vermix
