#pragma once
// Bounded little-endian byte and bit reading over a movie's bytes. A read
// past the end yields zeros and marks the reader failed; nothing is read
// outside [data, data + size).
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::swf {

class Reader {
 public:
  Reader() = default;
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

  bool ok() const { return !failed_; }
  std::size_t pos() const { return pos_; }
  std::size_t size() const { return size_; }
  std::size_t remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  const std::uint8_t* data() const { return data_; }

  std::uint8_t U8() {
    Align();
    if (pos_ >= size_) return Fail<std::uint8_t>();
    return data_[pos_++];
  }
  std::uint16_t U16() {
    const std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }

  // `n` bytes from here; null (and failed) when fewer are left.
  const std::uint8_t* Bytes(std::size_t n) {
    Align();
    if (n > remaining()) {
      pos_ = size_;
      return Fail<const std::uint8_t*>();
    }
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  void Skip(std::size_t n) { Bytes(n); }

  // A NUL-terminated string; an unterminated one runs to the end.
  std::string String() {
    Align();
    std::string s;
    while (pos_ < size_ && data_[pos_] != 0) s.push_back(static_cast<char>(data_[pos_++]));
    if (pos_ < size_) ++pos_;
    else Fail<int>();
    return s;
  }

  // Bit fields, most significant bit first; a byte read aligns first.
  void Align() { bitCount_ = 0; }
  std::uint32_t UB(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (bitCount_ == 0) {
        if (pos_ >= size_) return Fail<std::uint32_t>();
        bitBuf_ = data_[pos_++];
        bitCount_ = 8;
      }
      --bitCount_;
      v = (v << 1) | ((bitBuf_ >> bitCount_) & 1u);
    }
    return v;
  }
  std::int32_t SB(int n) {
    if (n <= 0) return 0;
    const std::uint32_t v = UB(n);
    if (n < 32 && (v & (1u << (n - 1)))) return static_cast<std::int32_t>(v | ~((1u << n) - 1));
    return static_cast<std::int32_t>(v);
  }
  // 16.16 fixed point in `n` bits.
  double FB(int n) { return SB(n) / 65536.0; }

 private:
  template <typename T>
  T Fail() {
    failed_ = true;
    bitCount_ = 0;
    return T{};
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::uint8_t bitBuf_ = 0;
  int bitCount_ = 0;
  bool failed_ = false;
};

}  // namespace qv::swf
