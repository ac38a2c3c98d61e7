#pragma once
// Clipboards: the registry of the application's clipboards.
//
// The registry owns every clipboard registered with it and deletes them in the clean-up chain's
// clipboard link (Chains.h). The library only keeps, copies out and deletes clipboards; what a
// clipboard holds is its derived class's business.

#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"

namespace zel {

// What a clipboard holds: a counted object.
class ClipboardContent {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;

protected:
    virtual ~ClipboardContent() = default;
};

// The base of the host's clipboards: one counted member, released when the clipboard is
// destroyed (or earlier, by ReleaseContent).
class BaseClipboard {
public:
    BaseClipboard() = default;
    explicit BaseClipboard(ClipboardContent* content) : content_(content) {}
    virtual ~BaseClipboard() = default;
    BaseClipboard(const BaseClipboard&) = delete;
    BaseClipboard& operator=(const BaseClipboard&) = delete;

    ClipboardContent* GetContent() const { return content_.get(); }
    // Holds `content` (a reference is taken), releasing what was held before.
    void SetContent(ClipboardContent* content) { content_ = content; }
    // Releases the held content now; the destructor then has nothing left to release.
    void ReleaseContent() { content_ = nullptr; }

private:
    refptr<ClipboardContent> content_;
};

} // namespace zel

// Appends `clipboard` (no test for null or duplicates); the registry owns it from then on. A
// clipboard registered twice stands twice in the list and is deleted once.
void RegisterClipboard(zel::BaseClipboard* clipboard);
// Empties `out` (a borrowed buffer is forgotten) and copies the registered pointers into it, in
// order of registration. The registry keeps ownership.
void GetClipboards(zel::TAry<zel::BaseClipboard*>& out);
