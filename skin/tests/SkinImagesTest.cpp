#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NamedNodeMap.h>
#include <Poco/DOM/NodeFilter.h>
#include <Poco/DOM/NodeIterator.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/gfx/ImageCache.h"
#include "platform/gfx/ImageForm.h"
#include "tests/support/TestFolders.h"

namespace {

using platform::gfx::ImageCache;
using platform::gfx::ImageForm;

std::filesystem::path SkinDir() { return lumo::test::SourceDir() / "skin"; }

// Every image file named by an attribute ending in "image" of a layout.
std::set<std::string> LayoutImages(const std::filesystem::path& layout) {
    std::set<std::string> files;
    Poco::XML::DOMParser parser;
    Poco::AutoPtr<Poco::XML::Document> document = parser.parse(layout.string());
    Poco::XML::NodeIterator it(document, Poco::XML::NodeFilter::SHOW_ELEMENT);
    for (Poco::XML::Node* node = it.nextNode(); node != nullptr; node = it.nextNode()) {
        Poco::AutoPtr<Poco::XML::NamedNodeMap> attributes = node->attributes();
        for (unsigned long i = 0; i < attributes->length(); ++i) {
            const std::string name = attributes->item(i)->nodeName();
            if (name.size() < 5 || name.compare(name.size() - 5, 5, "image") != 0) continue;
            if (auto form = ImageForm::parse(attributes->item(i)->nodeValue())) files.insert(form->file);
        }
    }
    return files;
}

void ExpectDecodes(const std::string& file, const std::string& namedBy) {
    const auto path = SkinDir() / file;
    ASSERT_TRUE(std::filesystem::exists(path)) << namedBy << " names " << file << ", which the skin lacks";
    EXPECT_TRUE(ImageCache::shared().load(path)) << file << " (named by " << namedBy << ") does not decode";
}

TEST(SkinImages, EveryImageALayoutNamesExistsAndDecodes) {
    int layouts = 0, images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SkinDir())) {
        if (entry.path().extension() != ".xml") continue;
        ++layouts;
        for (const auto& file : LayoutImages(entry.path())) {
            ++images;
            ExpectDecodes(file, entry.path().filename().string());
        }
    }
    EXPECT_GT(layouts, 40);
    EXPECT_GT(images, 100);
}

// Images the window code sets by name at run time, at each suffix it uses.
TEST(SkinImages, EveryImageTheWindowCodeSetsExists) {
    const char* const suffixes[] = {"", "@15x", "@2x", "@25x", "@3x"};
    for (const char* icon : {"wait_0", "wait_1", "wait_2", "suc", "warning", "error"}) {
        for (const char* suffix : suffixes) {
            ExpectDecodes(std::string("S10/") + icon + suffix + ".png", "the environment check");
        }
    }
    ExpectDecodes("S10/bk.png", "the upload list");
    for (const char* step : {"0", "1", "2"}) ExpectDecodes(std::string("image/t_") + step + ".png", "the countdown");
    ExpectDecodes("../update/Themes/icon.png", "the update client");
    ExpectDecodes("icons/107.png", "the tray icon");
}

}  // namespace
