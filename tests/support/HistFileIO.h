/*
 * Both directions go through an in-memory BitStream, and the caller's plug factories are handed to
 * the file object before it writes or reads.
 */
#pragma once
// Writing objects to history-file bytes and reading them back, for the tests of the history files
// and of the plugs that travel in them.

#include "interchange/HXMPlugFactory.h"
#include "platform/core/BitStream.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/QBIHistFile.h"
#include "platform/file/QBOHistFile.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace zel::test {

using Bytes = std::vector<uint8_t>;

inline Bytes WriteHistFile(std::vector<DuTrans*> objs,
                           std::initializer_list<HXMPlugFactory*> factories = {}) {
    BitStream s;
    QBOHistFile file(&s, true);
    for (HXMPlugFactory* f : factories)
        file.AddHXMPlugFactory(f);
    file.Write(aryptr<DuTrans* const>(objs.data(), int(objs.size())), nullptr);
    // The bytes are copied out because the stream is local and ends with this call.
    return Bytes(s.GetData(), s.GetData() + s.GetByteCount());
}

inline std::vector<std::unique_ptr<DuTrans>>
ReadHistFile(const Bytes& bytes, std::initializer_list<HXMPlugFactory*> factories = {},
             bool skipUnknown = true) {
    BitStream s(bytes.data(), bytes.size());
    QBIStdIOHistFile file(&s);
    // The caller's factories are added after this reset, not before it.
    file.GetHistFile().ResetPlugFactories();
    file.GetHistFile().SkipUnknownPlugs(skipUnknown);
    for (HXMPlugFactory* f : factories)
        file.GetHistFile().AddHXMPlugFactory(f);
    PtrTAry<DuTrans> got;
    file.ReadAll(got);
    std::vector<std::unique_ptr<DuTrans>> out;
    // Each raw pointer goes into a unique_ptr, so the caller owns the objects and receives them in
    // the order of got.
    for (DuTrans* o : got)
        out.emplace_back(o);
    return out;
}

} // namespace zel::test
