#include "platform/core/parse/TextFile.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace zel {

bool StringToFile(const char* path, strptr text) {
    if (!path || !*path) return false;
    std::string target(path);
    std::string temp = target + ".tmp~";
    // What stands at the temporary's name is a leftover: a file or link there is removed (a link,
    // not what it points to), and the exclusive open refuses whatever remains, so nothing already
    // there is ever written through.
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    std::FILE* f = std::fopen(temp.c_str(), "wbx");
    if (!f) return false;
    bool ok = text.size() == 0 || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) std::filesystem::rename(temp, target, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace zel
