/*
 * Implements two counted descriptors whose answers are fixed: constructors fill in the name, kind
 * and flag bytes, and the virtual methods return constants. Lifetime runs from the Create
 * functions, which wrap a new object in a temp_refptr, to the Release that brings the count to 0.
 */
#include "framework/SimpleImportExport.h"

using zel::GUID;

SimpleImporter::SimpleImporter(zel::strptr n) : name(n), kind("Importer"), flags{0, 1, 1, 1} {}

int SimpleImporter::AddRef() {
    return ++refs;
}

int SimpleImporter::Release() {
    // The count is copied because `refs` no longer exists after the delete. From 2 this answers 1;
    // from 1 it deletes and answers 0.
    int left = --refs;
    if (left == 0) delete this;
    return left;
}

GUID& SimpleImporter::GetIID(GUID& iid) {
    iid = IID_SimpleImporter;
    return iid;
}

bool SimpleImporter::Configure(void*) {
    return false;
}

bool SimpleImporter::ConfiguredQ() {
    return false;
}

SimpleExporter::SimpleExporter(zel::strptr n) : name(n), kind("Exporter"), flagsA{0, 1}, flagsB{1, 1} {}

SimpleExporter::~SimpleExporter() {
    entries.Free();
}

int SimpleExporter::AddRef() {
    return ++refs;
}

int SimpleExporter::Release() {
    int left = --refs;
    if (left == 0) delete this;
    return left;
}

GUID& SimpleExporter::GetIID(GUID& iid) {
    iid = IID_SimpleExporter;
    return iid;
}

bool SimpleExporter::Configure(void*) {
    return false;
}

bool SimpleExporter::WritesFileQ() {
    return true;
}

bool SimpleExporter::ConfiguredQ() {
    return false;
}

zel::temp_refptr<SimpleImporter> CreateSimpleImporter(zel::strptr name) {
    return zel::temp_refptr<SimpleImporter>(new SimpleImporter(name));
}

zel::temp_refptr<SimpleExporter> CreateSimpleExporter(zel::strptr name) {
    return zel::temp_refptr<SimpleExporter>(new SimpleExporter(name));
}
