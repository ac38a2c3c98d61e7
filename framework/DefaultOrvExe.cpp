#include "framework/DefaultOrvExe.h"

namespace zel {

DefaultProgress::DefaultProgress() : text_("progress"), value_(1.0f), refCount_(1) {}

int DefaultProgress::AddRef() {
    return ++refCount_;
}

int DefaultProgress::Release() {
    int left = --refCount_;
    if (left == 0) delete this;
    return left;
}

void DefaultProgress::SetValue(float value) {
    value_ = value;
}

void DefaultProgress::SetText(const char* text) {
    text_ = text ? text : "";
}

temp_refptr<IProgress> DefaultOrvExe::CreateProgress() {
    // The new object's one reference goes to the caller.
    return temp_refptr<IProgress>::Adopt(new DefaultProgress);
}

DefaultOrvExe& DefaultOrvExe::Instance() {
    // Constant-initialised and never destroyed: usable from any static initialiser or destructor.
    static constinit DefaultOrvExe instance;
    return instance;
}

} // namespace zel
