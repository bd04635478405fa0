// Where a data file's bytes come from and go to. Reading goes through positioned reads
// so the sample blocks, which may be large, stay on disk: the codec records where they
// are and copies them through a small buffer when it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads exactly n bytes at off; false when they are not all there.
    virtual bool Read(std::uint64_t off, void* dst, std::size_t n) const = 0;
};

class TMemorySource final : public TByteSource {
public:
    explicit TMemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool Read(std::uint64_t off, void* dst, std::size_t n) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

// A file opened for reading; its size is taken once when it is opened.
class TFileSource final : public TByteSource {
public:
    TFileSource() = default;
    ~TFileSource() override;
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t off, void* dst, std::size_t n) const override;
    // The system's error number of the last failed Open or Read, for the log (EISDIR for a
    // folder, EIO for a file that ended early).
    int Error() const { return error_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    mutable int error_ = 0;
};

class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual bool Write(const void* src, std::size_t n) = 0;
};

class TVectorSink final : public TByteSink {
public:
    bool Write(const void* src, std::size_t n) override;
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Appends to a descriptor the caller owns.
class TFdSink final : public TByteSink {
public:
    explicit TFdSink(int fd) : fd_(fd) {}
    bool Write(const void* src, std::size_t n) override;

private:
    int fd_;
};

}  // namespace vx
