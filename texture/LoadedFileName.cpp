/*
 * Keeps two file names per texture, one for colour and one for alpha, in an aggregate attached to
 * the texture. Setting the first non-empty name creates the aggregate, and clearing the last one
 * detaches it. A reader can ask for a missing name to be derived from the other by adding or
 * removing the suffix before the extension.
 */
#include "texture/LoadedFileName.h"

#include "platform/core/Paths.h"
#include "platform/core/RefCounted.h"
#include "platform/core/mesh/TxtInfo.h"

#include <strings.h>

namespace zel {

namespace {

const char* const kAlphaSuffix = "_Alpha";
// Must equal the length of kAlphaSuffix, as both the comparison and the cut in AlphaFileName count
// on it.
constexpr size_t kAlphaSuffixLength = 6;

// The texture aggregate that keeps the two names.
class LoadedFileNameAgg final : public RefCounted<TxtInfoAgg> {
public:
    static int GetAggID() {
        // Registered once, on the first call; every lookup then uses the same id, which is what
        // lets Find cast without a check.
        static const int id = TxtInfo::RegisterAgg();
        return id;
    }
    static LoadedFileNameAgg* Find(TxtInfo& t) {
        return static_cast<LoadedFileNameAgg*>(t.GetAgg(GetAggID()));
    }
    static LoadedFileNameAgg* GetOrCreate(TxtInfo& t) {
        if (LoadedFileNameAgg* a = Find(t)) return a;
        auto* a = new LoadedFileNameAgg;
        t.SetAgg(GetAggID(), a);
        return a;
    }

    void Copy(TxtInfo&, TxtInfo& to, TxtInfoCloneFlags) override {
        // An empty name is skipped, so it neither overwrites the target's name nor creates an
        // aggregate there.
        if (!colour.EmptyQ()) GetOrCreate(to)->colour = colour;
        if (!alpha.EmptyQ()) GetOrCreate(to)->alpha = alpha;
    }
    void AddMemUsage(double& a, double&, double&) override {
        a += double(sizeof(*this)) + double(colour.size()) + double(alpha.size());
    }

    cstring colour;
    cstring alpha;

private:
    ~LoadedFileNameAgg() override = default;
};

bool HasAlphaSuffix(const cstring& title) {
    // The strict comparison leaves out a title that is nothing but the suffix. Case is ignored, so
    // "wood_alpha" counts too.
    return title.size() > kAlphaSuffixLength && strncasecmp(title.c_str() + title.size() - kAlphaSuffixLength,
                                                            kAlphaSuffix, kAlphaSuffixLength) == 0;
}

} // namespace

void SetLoadedFileName(TxtInfo* txt, strptr name, bool alpha) {
    if (!txt) return;
    // An empty name only looks up the aggregate, so clearing a texture that has none creates
    // nothing.
    LoadedFileNameAgg* a = name.size() ? LoadedFileNameAgg::GetOrCreate(*txt) : LoadedFileNameAgg::Find(*txt);
    if (!a) return;
    (alpha ? a->alpha : a->colour) = cstring(name);
    if (a->alpha.EmptyQ() && a->colour.EmptyQ()) txt->SetAgg(LoadedFileNameAgg::GetAggID(), nullptr);
}

cstring GetLoadedFileName(TxtInfo* txt, bool alpha, bool derive) {
    LoadedFileNameAgg* a = txt ? LoadedFileNameAgg::Find(*txt) : nullptr;
    if (!a) return cstring();
    const cstring& own = alpha ? a->alpha : a->colour;
    if (!own.EmptyQ() || !derive) return own;
    // The flag picks the other name as source and also the direction of the conversion; an empty
    // source gives an empty result.
    return AlphaFileName(alpha ? a->colour : a->alpha, alpha);
}

cstring AlphaFileName(strptr name, bool toAlpha) {
    if (name.size() == 0) return cstring(name);
    const cstring base = StripExt(name), title = GetFileName(name), ext = GetFileExt(name);
    if (base.EmptyQ() || title.EmptyQ() || ext.EmptyQ()) return cstring();
    const bool suffixed = HasAlphaSuffix(title);
    cstring out;
    if (toAlpha) {
        // A name that already has the suffix gives an empty result instead of a doubled suffix.
        if (suffixed) return cstring();
        out << base << kAlphaSuffix << ext;
    } else {
        if (!suffixed) return cstring();
        out << strptr(base.c_str(), base.size() - kAlphaSuffixLength) << ext;
    }
    return out;
}

} // namespace zel
