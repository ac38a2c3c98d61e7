#pragma once
// The plugs of a history file: per object and per tag, a read plug (HXMIPlug) or a write plug
// (HXMOPlug) carries data of one aggregate in the object's plug area of the file. A plug factory
// (interchange/HXMPlugFactory.h) makes them; SimpleAttachRead / SimpleAttachWrite hand them to the
// file's plug of the object (QBIHXMPlug / QBOHXMPlug, HistFilePlug.h), which holds one reference.
//
// Writing, per plug (QBOHistFile): one call of WriteHeader with the preparation flag set (before any
// byte of the file is written: the plug gathers what it needs and registers textures), then, with
// the flag clear, WriteHeader and WriteHistory. WriteHistVerts calls WriteVertex once per vertex
// place of the object in the file, WriteHistFaces WriteFace once per face place.
// Reading, per plug found in the file (QBIHistFile): ReadHeader with the header information and
// ReadHistory; once all of the object's frames are read, FinishRead (on an empty stream) once per
// plug that met a frame. ReadHistVerts and ReadHistFaces call ReadVertex and ReadFace in the
// writer's orders. Each plug reads from a stream of its own frame only: reading past it raises
// ErrorX.
//
// Skippable-header plugs hand their whole frame to WriteData / ReadData instead (FORMAT.md).
// Reference counted: the count starts at 0; Release at 0 calls Destroy, which deletes the plug.
// One thread; no lock.

#include "platform/core/CString.h"

#include <cstdint>

namespace zel {

class BitStream;
class DuTrans;
struct DuFace;
class QBIHXMPlug;
class QBOHXMPlug;
class QBOHistOptions;

// What a read plug learns of the object before its data: the numbers of vertex and face places.
struct HXMHeaderInfo {
    int numVerts = 0;
    int numFaces = 0;
};

// The history triangulation of an object being written: vertex place k of the file holds the
// object's vertex with index VertIndex(k).
class HXMHistTriang {
public:
    virtual int NumVertPlaces() const = 0;
    virtual int VertIndex(int place) const = 0;

protected:
    ~HXMHistTriang() = default;
};

class HXMIPlug {
public:
    HXMIPlug() = default;
    HXMIPlug(const HXMIPlug&) = delete;
    HXMIPlug& operator=(const HXMIPlug&) = delete;

    virtual int AddRef() { return ++refs_; }
    virtual int Release();
    virtual ~HXMIPlug() = default;
    virtual void Destroy() { delete this; }
    virtual void ReadHeader(BitStream& s, const HXMHeaderInfo& info);
    virtual void OnHeaderRead(BitStream&) {}
    virtual void OnBeforeHistory(BitStream&) {}
    // One vertex place k of the history.
    virtual void ReadVertex(BitStream&, int) {}
    // One face place of the history.
    virtual void ReadFace(BitStream&, DuFace*) {}
    virtual void ReadHistory(BitStream&) {}
    virtual void OnAfterHistory(BitStream&) {}
    // After all plugs of the object were read (the stream is empty).
    virtual void FinishRead(BitStream&) {}
    virtual cstring GetDescription() const { return cstring("No Description"); }
    // Keeps the file's plug and the object (file library).
    virtual void Attach(QBIHXMPlug* filePlug, DuTrans* obj);
    virtual bool SkippableQ() const { return false; }

    // ReadVertex for every vertex place, ReadFace for every face place, in file order.
    void ReadHistVerts(BitStream& s);
    void ReadHistFaces(BitStream& s);

    DuTrans* GetObj() const { return obj_; }
    QBIHXMPlug* GetFilePlug() const { return filePlug_; }

protected:
    DuTrans* obj_ = nullptr;
    QBIHXMPlug* filePlug_ = nullptr;

private:
    int refs_ = 0;
};

class HXMOPlug {
public:
    HXMOPlug() = default;
    HXMOPlug(const HXMOPlug&) = delete;
    HXMOPlug& operator=(const HXMOPlug&) = delete;

    virtual int AddRef() { return ++refs_; }
    virtual int Release();
    virtual ~HXMOPlug() = default;
    virtual void Destroy() { delete this; }
    virtual bool SkippableQ() const { return false; }
    virtual void WriteHeader(BitStream&) {}
    virtual void OnHeaderWritten(BitStream&) {}
    // The object's vertex at place k of the triangulation.
    virtual void WriteVertex(BitStream&, const HXMHistTriang&, int) {}
    virtual void WriteFace(BitStream&, DuFace*) {}
    virtual void WriteHistory(BitStream&) {}
    // WriteVertex for every vertex place, WriteFace for every face place (file library).
    virtual void WriteHistVerts(BitStream& s);
    virtual void WriteHistFaces(BitStream& s);
    virtual void OnAfterHistory(BitStream&) {}
    virtual void FinishWrite(BitStream&) {}
    virtual void Attach(QBOHXMPlug* filePlug, DuTrans* obj);

    // Set by the file library while it only prepares the plug.
    bool PreparingQ() const { return preparing_; }
    void SetPreparing(bool on) { preparing_ = on; }
    DuTrans* GetObj() const { return obj_; }
    QBOHXMPlug* GetFilePlug() const { return filePlug_; }

protected:
    DuTrans* obj_ = nullptr;
    QBOHXMPlug* filePlug_ = nullptr;
    bool preparing_ = false;

private:
    int refs_ = 0;
};

// A read plug whose data is the whole of its frame, handed to ReadData.
class HXMISkippableHeaderPlug : public HXMIPlug {
public:
    // Calls ReadData with the frame's stream (file library).
    void ReadHeader(BitStream& s, const HXMHeaderInfo& info) final;
    bool SkippableQ() const final { return true; }
    // Reads the plug's data; the two further arguments are not used (null).
    virtual void ReadData(BitStream& s, void* unused1, void* unused2) = 0;
};

// A write plug whose data is the whole of its frame, written by WriteData.
class HXMOSkippableHeaderPlug : public HXMOPlug {
public:
    bool SkippableQ() const final { return true; }
    // Preparing: RegisterTextures with the file's options. Otherwise: WriteData (file library).
    void WriteHeader(BitStream& s) final;
    // Writes the plug's data; the two further arguments are not used (null).
    virtual void WriteData(BitStream& s, void* unused1, void* unused2) = 0;
    // Gives the textures the data refers to ids in the file. Nothing by default.
    virtual void RegisterTextures(QBOHistOptions&) {}
};

// Attach `plug` to the file's plug of `obj` under `tag` (the file's plug takes a reference; a
// second plug with the same tag is ignored, and so is a null plug).
void SimpleAttachRead(HXMIPlug* plug, QBIHXMPlug* filePlug, DuTrans* obj, const char* tag);
void SimpleAttachWrite(HXMOPlug* plug, QBOHXMPlug* filePlug, DuTrans* obj, const char* tag);

} // namespace zel
