/*
 * Moves blocks of bytes to and from memory and files. MemByteBuffer appends at its end and reads
 * from a separate position, so what was written can be read back without a rewind. FileByteDest
 * remembers a failed write, and its Finish either renames the temporary file into place or removes
 * it.
 */
#include "platform/core/image/ByteIO.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace zel {

MemByteBuffer::MemByteBuffer(const void* data, int length) {
    Write(data, length);
}

bool MemByteBuffer::Write(const void* data, int length) {
    if (length < 0) return false;
    if (length == 0) return true;
    const long long need = (long long)bytes_.Count() + length;
    // The sum is formed in 64 bits, so the limit is tested before the int count could overflow.
    if (need > (1LL << 31) - 1) return false;
    if (need > bytes_.Capacity()) bytes_.Reserve(int(std::max<long long>(2LL * bytes_.Capacity(), need)));
    const int at = bytes_.Count();
    bytes_.SetCount(int(need));
    std::memcpy(bytes_.Items() + at, data, size_t(length));
    return true;
}

int MemByteBuffer::Read(void* data, int length) {
    if (length <= 0) return 0;
    const int n = std::min(length, bytes_.Count() - pos_);
    if (n <= 0) return 0;
    std::memcpy(data, bytes_.Items() + pos_, size_t(n));
    pos_ += n;
    return n;
}

FileByteDest::FileByteDest(strptr path) : path_(path) {
    temp_ = path_;
    // The process id keeps two processes that write the same target from sharing a temporary file.
    temp_ << ".tmp-" << int(getpid());
    file_ = std::fopen(temp_.c_str(), "wb");
}

FileByteDest::~FileByteDest() {
    if (file_) {
        std::fclose(file_);
        std::remove(temp_.c_str());
    }
}

bool FileByteDest::Write(const void* data, int length) {
    if (!file_ || failed_ || length < 0) return false;
    if (length && std::fwrite(data, 1, size_t(length), file_) != size_t(length)) failed_ = true;
    return !failed_;
}

bool FileByteDest::Finish() {
    if (!file_) return false;
    bool ok = !failed_ && std::fflush(file_) == 0;
    // The close stands first in the expression so that it happens even after an earlier failure.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = std::rename(temp_.c_str(), path_.c_str()) == 0;
    if (!ok) std::remove(temp_.c_str());
    return ok;
}

FileByteSource::FileByteSource(strptr path) {
    cstring p(path);
    file_ = std::fopen(p.c_str(), "rb");
}

FileByteSource::~FileByteSource() {
    if (file_) std::fclose(file_);
}

int FileByteSource::Read(void* data, int length) {
    if (!file_ || length <= 0) return 0;
    return int(std::fread(data, 1, size_t(length), file_));
}

} // namespace zel
