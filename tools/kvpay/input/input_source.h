// The bytes of one input: a file, or standard input for "-".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kvpay::cli {

class InputSource {
 public:
  // Opens path ("-" for standard input). Returns null and sets error when the
  // input cannot be read.
  static std::unique_ptr<InputSource> open(const std::string& path, std::string& error);
  // Reads up to n bytes into dest: the count, 0 at the end, or -1 with error
  // set. For bytes that arrive other than through a file descriptor.
  using Reader = std::function<long(char* dest, std::size_t n, std::string& error)>;
  // An input whose bytes come from reader, named name in messages.
  static std::unique_ptr<InputSource> from_reader(std::string name, Reader reader);
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // Reads up to n bytes. Returns the count, 0 at the end, or -1 and sets error.
  long read(char* dest, std::size_t n, std::string& error);

  // The first bytes of the input, up to n, without consuming them: later
  // reads return them first. Fewer at the end of a short input.
  std::string_view peek(std::size_t n, std::string& error);

  // The name for messages: the path, or "<stdin>".
  const std::string& name() const { return name_; }
  // The size of a regular file, else 0.
  std::uint64_t size() const { return size_; }

 private:
  InputSource(int fd, bool owned, std::string name, std::uint64_t size)
      : fd_(fd), owned_(owned), name_(std::move(name)), size_(size) {}
  long read_fd(char* dest, std::size_t n, std::string& error);

  int fd_;
  Reader reader_;  // when set, read instead of fd_
  bool owned_;
  std::string peeked_;  // bytes read ahead by peek, not yet returned
  std::size_t peeked_pos_ = 0;
  std::string name_;
  std::uint64_t size_;
};

}  // namespace kvpay::cli
