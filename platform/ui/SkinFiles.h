#pragma once

#include <filesystem>
#include <string>

namespace platform::ui {

// Where the windows' XML layouts and images are, and how their scale
// variants are named: a layout "FloatUI.xml" has the variants
// "FloatUI@15X.xml", "FloatUI@2X.xml", "FloatUI@25X.xml", "FloatUI@3X.xml";
// images use the same suffixes in lower case ("zm@2x.png").
class SkinFiles {
public:
    // The program's folder (the UI library's instance path), under which
    // each window names its skin folder ("skin"). Tests point it elsewhere.
    static std::filesystem::path instanceFolder();
    static void setInstanceFolder(const std::filesystem::path& folder);

    // The layout suffix of a DPI band: up to 96 none, 97-144 "@15X",
    // 145-192 "@2X", 193-240 "@25X", above 240 "@3X".
    static std::string dpiBandSuffix(int dpi);
    // The layout suffix of a scale step: 1 none, 2 "@2X", 3 "@3X".
    static std::string scaleStepSuffix(int step);
    // The same suffix for image names ("@2X" gives "@2x").
    static std::string imageSuffix(const std::string& layoutSuffix);
    // "FloatUI.xml" with "@2X" gives "FloatUI@2X.xml".
    static std::string variantName(const std::string& baseName, const std::string& suffix);

    // The scale a layout's name says: "FloatUI@15X.xml" 1.5, "rename@2x.xml"
    // 2, "FloatUI@2X_Sub.xml" 2, "menu.xml" 1.
    static double layoutScale(const std::string& fileName);

    // The file of a layout in a skin folder. A scale variant that is
    // missing falls back to its base layout, with a line in the log.
    static std::filesystem::path layoutPath(const std::string& skinFolder, const std::string& fileName);
};

}  // namespace platform::ui
