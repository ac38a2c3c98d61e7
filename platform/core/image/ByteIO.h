#pragma once
// Byte sinks and sources of the core library, over memory and files.
//
// VirtByteDest: Write appends a block and answers true on success; Finish ends the output and
// answers true on success. VirtByteSource: Read copies up to `length` bytes and answers the number
// copied (nonzero on success, 0 at the end or on failure). Neither is thread-safe.
//
// MemByteBuffer is both: appending grows the capacity, when needed, to the larger of twice the
// capacity and the size needed; reading copies the smaller of the request and what is left after the
// read position and advances it. FileByteDest writes a temporary file beside the target and renames
// it over the target in Finish (a sink destroyed without a successful Finish leaves the target as it
// was). FileByteSource reads a file.

#include "platform/core/CString.h"
#include "platform/core/TAry.h"

#include <cstdint>
#include <cstdio>

namespace zel {

class VirtByteDest {
public:
    virtual bool Write(const void* data, int length) = 0;
    virtual bool Finish() = 0;
    virtual ~VirtByteDest() = default;
};

class VirtByteSource {
public:
    virtual int Read(void* data, int length) = 0;
    virtual ~VirtByteSource() = default;
};

class MemByteBuffer : public VirtByteDest, public VirtByteSource {
public:
    MemByteBuffer() = default;
    // A buffer holding a copy of `data` (read position 0).
    MemByteBuffer(const void* data, int length);

    bool Write(const void* data, int length) override;
    bool Finish() override { return true; }
    int Read(void* data, int length) override;

    const uint8_t* Data() const { return bytes_.Items(); }
    int Length() const { return bytes_.Count(); }
    int Capacity() const { return bytes_.Capacity(); }
    int ReadPos() const { return pos_; }
    void Rewind() { pos_ = 0; }

private:
    TAry<uint8_t> bytes_;
    int pos_ = 0;
};

class FileByteDest : public VirtByteDest {
public:
    explicit FileByteDest(strptr path);
    ~FileByteDest() override;
    FileByteDest(const FileByteDest&) = delete;
    FileByteDest& operator=(const FileByteDest&) = delete;

    // Whether the temporary file could be made.
    bool OpenQ() const { return file_ != nullptr; }
    bool Write(const void* data, int length) override;
    bool Finish() override;

private:
    cstring path_, temp_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

class FileByteSource : public VirtByteSource {
public:
    explicit FileByteSource(strptr path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    bool OpenQ() const { return file_ != nullptr; }
    int Read(void* data, int length) override;

private:
    std::FILE* file_ = nullptr;
};

} // namespace zel
