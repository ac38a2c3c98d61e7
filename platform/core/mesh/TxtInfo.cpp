#include "platform/core/mesh/TxtInfo.h"

#include "platform/core/ErrorX.h"

#include <mutex>

namespace zel {

namespace {
std::mutex gTxtFlagLock;
uint32_t gTxtFlags = 0;
} // namespace

int TxtInfo::Release() {
  int n = --refs_;
  if (n == 0) delete this;
  return n;
}

void TxtInfo::AddMemUsage(double& a, double&, double&) const {
  a += double(sizeof(TxtInfo)) + double(image.Bytes());
}

TxtInfo* TxtInfo::Clone() const {
  TxtInfo* t = new TxtInfo;
  t->name = name;
  t->selected = selected;
  t->sceneId = sceneId;
  t->image = image;
  return t;
}

uint32_t TxtInfo::StaticAllocFlag() {
  std::lock_guard<std::mutex> lock(gTxtFlagLock);
  for (int i = 0; i < 32; i++) {
    uint32_t m = 1u << i;
    if (!(gTxtFlags & m)) {
      gTxtFlags |= m;
      return m;
    }
  }
  throw ErrorX("Out of texture flags");
}

void TxtInfo::StaticFreeFlag(uint32_t mask) {
  std::lock_guard<std::mutex> lock(gTxtFlagLock);
  gTxtFlags &= ~mask;
}

} // namespace zel
