#pragma once
// The "PartsNames" plug: the names of an object's parts, stored with the object in the history
// file. It keeps no aggregate; its plugs work on the parts of the object they are attached to.
//
// Data: one zero-ended string per part (WriteString), in part order, an empty name as an empty
// string; no count (the parts come from the history file before the plugs). A write plug is made
// only for an object with at least one non-empty part name. Reading gives the parts the object has
// the names in order; a frame with fewer names than parts ends inside the plug and raises ErrorX
// (the names read before stay). One thread; no lock.

namespace zel {

class HXMPlugFactory;

constexpr const char* kPartsNamesPlugTag = "PartsNames";

// A new factory (PartsNamesPlugFactory) with count 0; the registry takes the first reference.
HXMPlugFactory* CreatePartsNamesPlugFactory();
// The executable-init link's function: registers a new factory (undo/ObjStatePlugLinks.cpp).
void RegisterPartsNamesPlugFactory();

} // namespace zel
