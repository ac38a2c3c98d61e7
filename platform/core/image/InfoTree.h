#pragma once
// The information tree of the core library: the host shows objects and textures as nodes, each
// with a title and lines of details. A node fills a tree with its detail lines and child nodes.
// `TextInfoTree` is a tree that keeps what it is given (the host's and the tests' form): its lines,
// and for each child its title and its own tree, filled at once.

#include "platform/core/CString.h"
#include "platform/core/Guid.h"

#include <memory>
#include <vector>

namespace zel {

class InfoTree;

// The interface id under which aggregates offer their info node.
inline constexpr GUID IID_InfoNode = MakeGuid("{DDC6B273-0E37-4A39-9182-8D1246AE85F7}");

class InfoNode {
public:
    virtual cstring GetTitle() = 0;
    virtual void GetDetails(InfoTree& tree) = 0;
    virtual ~InfoNode() = default;
};

class InfoTree {
public:
    virtual void AddLine(const cstring& text) = 0;
    // Adds a child node; the tree does not own it (it may be used only during the call).
    virtual void AddChild(InfoNode* node) = 0;
    virtual ~InfoTree() = default;
};

class TextInfoTree : public InfoTree {
public:
    struct Child {
        cstring title;
        std::unique_ptr<TextInfoTree> tree;
    };
    void AddLine(const cstring& text) override { lines.push_back(text); }
    void AddChild(InfoNode* node) override;

    std::vector<cstring> lines;
    std::vector<Child> children;
};

inline void TextInfoTree::AddChild(InfoNode* node) {
    if (!node) return;
    Child c{node->GetTitle(), std::make_unique<TextInfoTree>()};
    node->GetDetails(*c.tree);
    children.push_back(std::move(c));
}

} // namespace zel
