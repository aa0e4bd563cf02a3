// Byte streams: what the line reader reads from and the line writer
// writes to. The platform's file system hands them out; tests and in-memory
// texts make their own.
#pragma once

#include <cstddef>

namespace parvonel {

// A file opened for reading. Read() fills at most `n` bytes and returns how
// many it gave; 0 means the end of the file. A read failure throws.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual std::size_t Read(char* buf, std::size_t n) = 0;
};

// A file opened for writing, created empty. Write() takes all bytes or
// throws; Close() flushes, completes the file and throws when that fails.
// Destroying an output stream without Close() abandons the file: a file
// system that writes new files under a temporary name removes it.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Write(const char* data, std::size_t n) = 0;
  virtual void Close() = 0;
};

}  // namespace parvonel
