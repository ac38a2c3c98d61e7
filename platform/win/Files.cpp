/*
 * Runs file operations through the error_code overloads of std::filesystem and turns failures into
 * a Win32 number and a text. Fail stores both in the core's last-error record and answers FALSE,
 * so callers can return its result directly. Success does not clear that record, so GetLastError
 * is meaningful only after a failed call.
 */
#include "platform/win/Files.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/Files.h"

namespace {

namespace fs = std::filesystem;

// Errors without a mapping become 1000 plus the system's number, clear of the Win32 codes used
// here: 28 answers 1028.
DWORD ToWin32(std::error_code ec) {
    if (ec == std::errc::no_such_file_or_directory) return ERROR_FILE_NOT_FOUND;
    if (ec == std::errc::file_exists) return ERROR_FILE_EXISTS;
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        return ERROR_ACCESS_DENIED;
    if (ec == std::errc::not_a_directory) return ERROR_PATH_NOT_FOUND;
    return ec.value() ? DWORD(1000 + ec.value()) : ERROR_SUCCESS;
}

BOOL Fail(DWORD code, const std::string& text) {
    zel::SetLastSystemError(int(code), zel::strptr(text));
    return FALSE;
}

BOOL Fail(std::error_code ec) {
    return Fail(ToWin32(ec), ec.message());
}

} // namespace

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists) {
    if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER, "Invalid argument");
    std::error_code ec;
    // A folder gives false with no error set, so the missing-file error is supplied for it.
    if (!fs::is_regular_file(existing, ec))
        return Fail(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
    if (failIfExists && fs::exists(target, ec)) return Fail(std::make_error_code(std::errc::file_exists));
    fs::copy_file(existing, target,
                  failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing, ec);
    return ec ? Fail(ec) : TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    if (!path || security) return Fail(ERROR_INVALID_PARAMETER, "Invalid argument");
    std::error_code ec;
    // Checked first so that an existing path reports ERROR_ALREADY_EXISTS (183); the general
    // mapping would give ERROR_FILE_EXISTS (80).
    if (fs::exists(path, ec)) return Fail(ERROR_ALREADY_EXISTS, "File exists");
    if (!fs::create_directory(path, ec)) return Fail(ec ? ec : std::make_error_code(std::errc::file_exists));
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    if (!path) return Fail(ERROR_INVALID_PARAMETER, "Invalid argument");
    std::error_code ec;
    // fs::remove would also delete an empty folder, so folders are refused before it runs.
    if (fs::is_directory(path, ec)) return Fail(ERROR_ACCESS_DENIED, "Is a directory");
    if (!fs::remove(path, ec))
        return Fail(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
    return TRUE;
}

DWORD GetLastError() {
    return DWORD(zel::GetLastSystemError());
}

void SetLastError(DWORD code) {
    zel::SetLastSystemError(int(code), zel::strptr());
}
