#pragma once
// QBIHistFile: reads a history file (FORMAT.md) as new objects, with their histories at the
// written positions and their plugs read back through the added plug factories. A history comes back
// as the class of its type tag's kind (HXMHistoryKinds.h); a tag without a registered kind is refused.
//
// Set-up: ResetPlugFactories drops the factories added before; SkipUnknownPlugs(true) lets plugs
// without a factory of their tag be skipped (otherwise they raise ErrorX); AddHXMPlugFactory adds a
// factory. A bad or truncated file raises ErrorX "Bad history file: ..." (or the ErrorX of a
// plug's reader) and hands out no object of it. The stream is borrowed. One thread; no lock.

#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"

namespace zel {

class BitStream;
class DuTrans;
class HXMPlugFactory;
class TxtInfo;

class QBIHistFile {
public:
    explicit QBIHistFile(BitStream* stream);
    ~QBIHistFile();
    QBIHistFile(const QBIHistFile&) = delete;
    QBIHistFile& operator=(const QBIHistFile&) = delete;

    void ResetPlugFactories();
    void SkipUnknownPlugs(const bool& skip);
    void AddHXMPlugFactory(HXMPlugFactory* factory);

    // Reads every object of the file from the stream's position and appends it to `out`; the
    // caller owns them. Throws ErrorX (nothing is appended then).
    void ReadAll(PtrTAry<DuTrans>& out);
    // The textures of the last file read (borrowed; the parts hold references of their own).
    aryptr<TxtInfo* const> GetTextures() const { return textures_; }

private:
    BitStream* stream_;
    bool skipUnknown_ = true;
    RefTAry<HXMPlugFactory> factories_;
    RefTAry<TxtInfo> textures_;
};

// A reader over a stream of standard input/output (any BitStream): it holds a QBIHistFile.
class QBIStdIOHistFile {
public:
    explicit QBIStdIOHistFile(BitStream* stream) : file_(stream) {}
    QBIHistFile& GetHistFile() { return file_; }
    void ReadAll(PtrTAry<DuTrans>& out) { file_.ReadAll(out); }

private:
    QBIHistFile file_;
};

} // namespace zel
