// Splitting a fuzzer's bytes into the parts a target needs: single bytes
// for choices, fields ended by a 0xFF byte, and the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace parvonel::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data)), size_(size) {}

  // The next byte, or 0 when none is left.
  unsigned char Byte() {
    if (at_ >= size_) return 0;
    return static_cast<unsigned char>(data_[at_++]);
  }
  // The bytes up to the next 0xFF (which is dropped), or all that is left.
  std::string Field() {
    std::string out;
    while (at_ < size_ && static_cast<unsigned char>(data_[at_]) != 0xFF) out.push_back(data_[at_++]);
    if (at_ < size_) ++at_;
    return out;
  }
  std::string Rest() {
    std::string out(data_ + at_, size_ - at_);
    at_ = size_;
    return out;
  }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace parvonel::fuzz
