#pragma once
// `TxtInfo_InfoNode`: the information-tree node of one texture: its title summarises the image; its
// details name the texture, its files, its quality and default format, and list the info nodes
// that the texture's aggregates offer. Borrows the texture (may be null), which must outlive it.

#include "platform/core/image/InfoTree.h"

namespace zel {

class TxtInfo;

class TxtInfo_InfoNode : public InfoNode {
public:
    explicit TxtInfo_InfoNode(TxtInfo* txt) : txt_(txt) {}
    cstring GetTitle() override;
    void GetDetails(InfoTree& tree) override;

private:
    TxtInfo* txt_;
};

} // namespace zel
