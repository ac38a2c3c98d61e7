#pragma once
// Internal to the host registries: the steps of the clean-up chain's host-registry link (Chains.cpp),
// each defined beside the registry it empties. Not for callers outside framework/.

namespace zel::registry_cleanup {

// Frees the scene-host set's buffer and leaves the set empty.
void FreeSceneHostSet();
// Frees the status-text client list and empties the status text.
void FreeStatusText();
// Releases every entry of the three modal-idle lists and frees them.
void FreeModalIdleLists();
// Empties the registry-key cache.
void EmptyRegistryKeyCache();
// Clears the resource-manager pointer, then releases the manager.
void ReleaseResourceMgr();
// Releases and deletes every registered clipboard; the count becomes 0.
void DeleteClipboards();

} // namespace zel::registry_cleanup
