#include <windows.h>

#include <utility>

#include "platform/file_claim.h"
#include "platform/utf8_path.h"
#include "platform/win32_handle.h"

namespace kelvo {

struct TFileClaim::Held {
    TOwnedHandle file;
};

TFileClaim::TFileClaim(std::unique_ptr<Held> held) : held_(std::move(held)) {}
TFileClaim::TFileClaim(TFileClaim&&) noexcept = default;
TFileClaim& TFileClaim::operator=(TFileClaim&&) noexcept = default;
TFileClaim::~TFileClaim() = default;

// Handles are limited only by memory.
std::size_t TFileClaim::Room() {
    return 1u << 20;
}

std::optional<TFileClaim> TFileClaim::Take(const std::string& path, const TFileIdentity& expected) {
    // Sharing neither delete nor write: while the handle lives the system
    // refuses to replace, rename or rewrite the file.
    auto held = std::make_unique<Held>();
    held->file =
        TOwnedHandle(::CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held->file.Valid()) return std::nullopt;
    if (FileIdentity(path) != expected) return std::nullopt;
    return TFileClaim(std::move(held));
}

// The system refuses the replacement itself while a claim's handle is open.
class TFolderLock {};
TReplaceGuard::TReplaceGuard(const std::string&) {}
TReplaceGuard::~TReplaceGuard() = default;
void TReplaceGuard::Release() {}

}  // namespace kelvo
