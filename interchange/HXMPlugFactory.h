#pragma once
// HXMPlugFactory: the plug factory of a persisted aggregate, handed to history-file readers and
// writers so that the file library can ask it for a plug per object.
//
// Reference counted: the count starts at 0 and the plug-factory registry takes the first reference
// (OrvFactories.h). The read side is the main interface; the write side is the secondary interface
// HXMWritePlugFactory (reached with GetWriteFactory), whose AddRef and Release forward to the main
// ones. The file library calls CreateReadPlug for each object it reads and CreateWritePlug for each
// object it writes; the factory attaches its plug to the file's plug under its tag, and a write
// factory makes no plug for an object that carries nothing to store.

namespace zel {

class DuTrans;
class QBIHXMPlug;
class QBOHXMPlug;

// The write side of a plug factory.
class HXMWritePlugFactory {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Attaches a write plug for `obj` to `plug`, or nothing when `obj` has nothing to store.
    virtual void CreateWritePlug(QBOHXMPlug* plug, DuTrans* obj) = 0;

protected:
    virtual ~HXMWritePlugFactory() = default;
};

class HXMPlugFactory {
public:
    virtual int AddRef() = 0;
    // At 0 the factory destroys itself.
    virtual int Release() = 0;
    // Attaches a read plug for `obj` to `plug`.
    virtual void CreateReadPlug(QBIHXMPlug* plug, DuTrans* obj) = 0;
    // The write side of this factory (never null); no reference is added.
    virtual HXMWritePlugFactory* GetWriteFactory() = 0;

protected:
    virtual ~HXMPlugFactory() = default;
};

} // namespace zel
