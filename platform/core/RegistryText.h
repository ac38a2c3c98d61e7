#pragma once
// The registry's text format (FORMAT.md, "Registry text"): the dump format, and the format of the
// registry files of earlier versions, which are imported into a settings database. Private to the
// registry code.

#include <string>

#include "platform/core/RegistryTree.h"

namespace zel::registry {

// The magic first line, without its line end.
extern const char kTextMagic[];

// The whole tree below `root` as text.
std::string RegistryText(const Key& root);

// Reads registry text into `root` (which should be empty); false, with the reason and line number in
// `error`, when the text is not registry text (a last line without its line end included).
bool ParseRegistryText(const std::string& text, Key& root, std::string& error);

} // namespace zel::registry
