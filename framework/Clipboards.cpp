// The clipboard registry. It owns its clipboards; the clean-up chain's clipboard link deletes them.

#include "framework/Clipboards.h"
#include "framework/RegistryCleanup.h"

namespace {

// Never destroyed: at exit nothing is deleted or released (the link is the way to free them).
zel::TAry<zel::BaseClipboard*>& Clipboards() {
    static zel::TAry<zel::BaseClipboard*>* const list = new zel::TAry<zel::BaseClipboard*>;
    return *list;
}

} // namespace

void RegisterClipboard(zel::BaseClipboard* clipboard) {
    Clipboards().Add(clipboard);
}

void GetClipboards(zel::TAry<zel::BaseClipboard*>& out) {
    zel::TAry<zel::BaseClipboard*>& list = Clipboards();
    out.Empty();
    out.Reserve(list.Count());
    for (zel::BaseClipboard* c : list)
        out.Add(c);
}

void zel::registry_cleanup::DeleteClipboards() {
    zel::TAry<zel::BaseClipboard*>& list = Clipboards();
    for (int i = 0; i < list.Count(); ++i) {
        zel::BaseClipboard* c = list[i];
        // A clipboard registered twice is deleted once.
        if (!c || zel::aryptr<zel::BaseClipboard*>(list.Items(), i).Find(c) >= 0) continue;
        // The member is released here, once: the destructor then finds it null.
        c->ReleaseContent();
        delete c;
    }
    list.SetCount(0);
}
