// TPicture: the process-wide registry of picture file formats (extension,
// description, graphic class) and a holder that loads a file by its extension.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/graphic.h"

namespace kelvo {

struct TGraphicClass {
    std::type_index type;
    std::function<std::unique_ptr<TGraphic>()> create;
};

template <class T>
TGraphicClass GraphicClassOf() {
    return {typeid(T), [] { return std::make_unique<T>(); }};
}

struct TFileFormat {
    std::string extension;  // without the dot, as registered
    std::string description;
    TGraphicClass graphicClass;
};

class TPicture : public TObject {
public:
    std::string ClassName() const override { return "TPicture"; }

    // Extensions are matched without regard to letter case; a later
    // registration of the same extension takes precedence.
    static void RegisterFileFormat(std::string_view extension, std::string_view description,
                                   TGraphicClass graphicClass);
    static void UnregisterGraphicClass(std::type_index type);
    static std::vector<TFileFormat> FileFormats();

    // Loads the file with the class registered for its extension; an unknown
    // extension raises EInvalidGraphic. The old graphic stays on failure.
    void LoadFromFile(const std::string& path);
    TGraphic* Graphic() const { return graphic_.get(); }

private:
    std::unique_ptr<TGraphic> graphic_;
};

namespace msg {
inline constexpr std::string_view UnknownExtension = "不明な画像ファイルの拡張子 (.%s) です";
}

}  // namespace kelvo
