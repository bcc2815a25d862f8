/*
 * Keeps a mutex-guarded, process-wide list of picture formats and loads a file through the graphic
 * class registered for its extension. Registration inserts at the front, so the first match a
 * lookup finds is the latest registration for that extension; unregistering removes every format
 * of one graphic class.
 */
#include "platform/picture.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include "platform/exceptions.h"

namespace kelvo {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<TFileFormat> formats;
};

// The one piece of process-wide state: registrations happen at start-up and
// shut-down, lookups from any thread.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Equal length first, then each byte compared upper-cased as unsigned char, so "png" matches
// "PNG".
bool SameExtension(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The text after the last dot, empty when there is no dot or it lies before the last slash:
// "x.PNG" gives "PNG", "a/b.c/d" gives "".
std::string ExtensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

}  // namespace

void TPicture::RegisterFileFormat(std::string_view extension, std::string_view description,
                                  TGraphicClass graphicClass) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.formats.insert(
        registry.formats.begin(),
        {std::string(extension), std::string(description), std::move(graphicClass)});
}

void TPicture::UnregisterGraphicClass(std::type_index type) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    std::erase_if(registry.formats,
                  [&](const TFileFormat& format) { return format.graphicClass.type == type; });
}

std::vector<TFileFormat> TPicture::FileFormats() {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    return registry.formats;
}

void TPicture::LoadFromFile(const std::string& path) {
    const std::string extension = ExtensionOf(path);
    std::optional<TGraphicClass> found;
    // FileFormats returns a copy, so the registry lock is not held while the graphic is created or
    // reads its file.
    for (const TFileFormat& format : FileFormats()) {
        if (SameExtension(format.extension, extension)) {
            found = format.graphicClass;
            break;
        }
    }
    if (!found) throw EInvalidGraphic(FormatText(msg::UnknownExtension, {extension}));
    std::unique_ptr<TGraphic> graphic = found->create();
    graphic->LoadFromFile(path);
    graphic_ = std::move(graphic);
}

}  // namespace kelvo
