#pragma once
// The file's side of the plugs of one object: QBIHXMPlug while a history file is read, QBOHXMPlug
// while one is written, and the options of a write (QBOHistOptions: the texture table).
//
// The history files (QBIHistFile.h, QBOHistFile.h) make one file plug per object and hand it to
// every plug factory; the factories attach their plugs to it under their tags (HXMPlugs.h). The
// file plug holds one reference per attached plug. Vertex places: place k of the file holds the
// object's vertex of index GetVertIndex(k) (written) or id k (read); faces likewise by place.
// One thread; no lock.

#include "platform/core/CString.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/file/HXMPlugs.h"

namespace zel {

class DuTrans;
struct DuFace;
class TxtInfo;

// The texture table of a file being written: ids 0, 1, ... in registration order.
class QBOHistOptions {
public:
    QBOHistOptions() = default;
    // The id of a registered texture; -1 for null or an unregistered one.
    int GetTextureID(TxtInfo* t) const;
    // Registers `t` (once; the table takes a reference) and answers its id; -1 for null.
    int RegisterTexture(TxtInfo* t);
    aryptr<TxtInfo* const> GetTextures() const { return textures_; }

private:
    RefTAry<TxtInfo> textures_;
};

// A list of plugs by tag, shared by both file plugs.
template <class Plug>
class HXMPlugList {
public:
    // Adds `plug` under `tag` unless the tag is taken (or the plug is null).
    void Add(Plug* plug, const char* tag) {
        if (!plug || Find(tag)) return;
        plugs_.Add(plug);
        tags_.Add(cstring(tag ? tag : ""));
    }
    Plug* Find(strptr tag) const {
        for (int i = 0; i < tags_.Count(); i++)
            if (tags_[i].view() == tag) return plugs_[i];
        return nullptr;
    }
    int Count() const { return plugs_.Count(); }
    Plug* PlugAt(int i) const { return plugs_[i]; }
    const cstring& TagAt(int i) const { return tags_[i]; }

private:
    RefTAry<Plug> plugs_;
    TAry<cstring> tags_;
};

class QBIHXMPlug : public HXMHistTriang {
public:
    QBIHXMPlug(DuTrans* obj, aryptr<TxtInfo* const> textures) : obj_(obj), textures_(textures) {}

    // The texture the file holds under `id`, or null for an id it does not hold (borrowed).
    TxtInfo* GetTexture(int id) const;
    DuTrans* GetObj() const { return obj_; }

    int NumVertPlaces() const override { return numVerts_; }
    int VertIndex(int place) const override { return place; }
    aryptr<DuFace* const> GetFacePlaces() const { return faces_; }

    HXMPlugList<HXMIPlug>& Plugs() { return plugs_; }
    // Set by the reader once the mesh is built.
    void SetPlaces(int numVerts, aryptr<DuFace* const> faces);

private:
    DuTrans* obj_;
    aryptr<TxtInfo* const> textures_;
    int numVerts_ = 0;
    TAry<DuFace*> faces_;
    HXMPlugList<HXMIPlug> plugs_;
};

class QBOHXMPlug final : public HXMHistTriang {
public:
    QBOHXMPlug(DuTrans* obj, QBOHistOptions* options) : obj_(obj), options_(options) {}

    // The options of the write (never null).
    QBOHistOptions* GetOptions() const { return options_; }
    DuTrans* GetObj() const { return obj_; }

    // Valid while the object's data is written (not in the preparation pass).
    int NumVertPlaces() const override { return vertIds_.Count(); }
    int VertIndex(int place) const override { return vertIds_[place]; }
    aryptr<DuFace* const> GetFacePlaces() const { return faces_; }

    HXMPlugList<HXMOPlug>& Plugs() { return plugs_; }
    // Set by the writer: vertex index per place and face per place.
    void SetPlaces(TAry<int>&& vertIds, TAry<DuFace*>&& faces);

private:
    DuTrans* obj_;
    QBOHistOptions* options_;
    TAry<int> vertIds_;
    TAry<DuFace*> faces_;
    HXMPlugList<HXMOPlug> plugs_;
};

} // namespace zel
