// A program outside the project that uses the installed headers and library by name.
#include "framework/OrvLibVersion.h"
#include "platform/core/Memory.h"

#include <cstdio>
#include <cstring>

int main() {
    char* text = static_cast<char*>(zel::malloc_chk(64));
    std::snprintf(text, 64, "orvlib %s", zel::OrvLibVersion());
    std::puts(text);
    zel::free_chk(text);
    return 0;
}
