// Reads little-endian values from bytes that nobody vouches for: the
// package, the text model, the containers inside a file. Every read is
// checked against the end; a read past it yields zero or nothing and leaves
// the reader failed, so a run of reads needs one ok() check at its end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarvex {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data, std::size_t pos = 0)
        : d_(data), pos_(pos), ok_(pos <= data.size()) {
        if (!ok_)
            pos_ = data.size();
    }

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t size() const { return d_.size(); }
    std::size_t left() const { return d_.size() - pos_; }
    std::span<const std::uint8_t> data() const { return d_; }

    // True when n more bytes can be read; fails the reader otherwise.
    bool need(std::size_t n) {
        if (!ok_ || left() < n)
            ok_ = false;
        return ok_;
    }
    void seek(std::size_t pos) {
        if (pos > d_.size())
            ok_ = false;
        else
            pos_ = pos;
    }
    void skip(std::size_t n) {
        if (need(n))
            pos_ += n;
    }

    std::uint8_t u8() { return need(1) ? d_[pos_++] : 0; }
    std::uint16_t u16() {
        if (!need(2))
            return 0;
        auto v = static_cast<std::uint16_t>(d_[pos_] | (d_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t u32() {
        std::uint32_t lo = u16();
        std::uint32_t hi = u16();
        return lo | (hi << 16);
    }
    std::span<const std::uint8_t> take(std::size_t n) {
        if (!need(n))
            return {};
        auto s = d_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    std::string_view text(std::size_t n) {
        auto s = take(n);
        return {reinterpret_cast<const char*>(s.data()), s.size()};
    }
    // A text preceded by its u16 length, at most maxLen bytes long.
    std::string str(std::size_t maxLen) {
        std::size_t n = u16();
        if (n > maxLen) {
            ok_ = false;
            return {};
        }
        return std::string(text(n));
    }

    // Whether the bytes at the current position are `sig`; reads nothing.
    bool startsWith(std::span<const std::uint8_t> sig) const {
        return ok_ && left() >= sig.size() && std::equal(sig.begin(), sig.end(), d_.begin() + pos_);
    }
    // Moves to the next occurrence of `sig` at or after the current position;
    // false (and at the end) when there is none.
    bool seekTo(std::span<const std::uint8_t> sig) {
        if (!ok_)
            return false;
        auto from = d_.begin() + static_cast<std::ptrdiff_t>(pos_);
        auto it = std::search(from, d_.end(), sig.begin(), sig.end());
        pos_ = static_cast<std::size_t>(it - d_.begin());
        return it != d_.end();
    }

private:
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace quarvex
