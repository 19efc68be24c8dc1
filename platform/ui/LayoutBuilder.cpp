#include "platform/ui/LayoutBuilder.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NamedNodeMap.h>
#include <Poco/DOM/Node.h>
#include <Poco/Exception.h>

#include <cstdlib>
#include <set>

#include "platform/FileContents.h"
#include "platform/window/WindowTrace.h"

namespace platform::ui {
namespace {

using Poco::XML::Element;
using Poco::XML::Node;

// The control types of the UI library that hold no children.
const std::set<std::string> kLeafTypes = {
    "Control", "Label", "Text",      "Button",  "Option",  "CheckBox",   "Edit",     "RichEdit",         "Progress",
    "Slider",  "Combo", "ScrollBar", "GifAnim", "ActiveX", "WebBrowser", "DateTime", "ListLabelElement",
};
const std::set<std::string> kSkippedElements = {"Font", "Image", "Include"};

class Builder {
public:
    Builder(const std::filesystem::path& file, const LayoutBuilder::Factory& factory)
        : _file(file), _factory(factory) {}

    LayoutBuilder::Layout build(Element& top) {
        LayoutBuilder::Layout layout;
        if (top.nodeName() != "Window") {
            layout.root = control(top);
            return layout;
        }
        Poco::AutoPtr<Poco::XML::NamedNodeMap> attributes = top.attributes();
        for (unsigned long i = 0; i < attributes->length(); ++i) {
            layout.windowAttributes[attributes->item(i)->nodeName()] = attributes->item(i)->nodeValue();
        }
        for (Node* node = top.firstChild(); node != nullptr; node = node->nextSibling()) {
            if (node->nodeType() != Node::ELEMENT_NODE) continue;
            auto& element = static_cast<Element&>(*node);
            const std::string& name = element.nodeName();
            if (name == "Default") {
                _defaults[element.getAttribute("name")] = element.getAttribute("value");
            } else if (name == "Font") {
                LayoutFont font;
                font.name = element.getAttribute("name");
                font.size = element.hasAttribute("size") ? std::atoi(element.getAttribute("size").c_str()) : font.size;
                font.bold = element.getAttribute("bold") == "true";
                layout.fonts[std::atoi(element.getAttribute("id").c_str())] = font;
            } else if (kSkippedElements.count(name) == 0) {
                if (layout.root) {
                    throw LayoutError(_file.string() + ": more than one control at the top of the window");
                }
                layout.root = control(element);
            }
        }
        return layout;
    }

private:
    std::unique_ptr<Control> make(const std::string& type, bool hasChildren) {
        if (_factory) {
            if (auto own = _factory(type)) return own;
        }
        const auto arrange = Control::ArrangeOf(type);
        if (arrange == Control::Arrange::None && kLeafTypes.count(type) == 0) {
            WindowTrace("%s: unknown control type \"%s\" kept as a plain control", _file.c_str(), type.c_str());
            return std::make_unique<Control>(type, hasChildren ? Control::Arrange::Stack : Control::Arrange::None);
        }
        return std::make_unique<Control>(type, arrange);
    }

    std::unique_ptr<Control> control(Element& element) {
        bool hasChildren = false;
        for (Node* node = element.firstChild(); node != nullptr; node = node->nextSibling()) {
            hasChildren = hasChildren || node->nodeType() == Node::ELEMENT_NODE;
        }
        auto made = make(element.nodeName(), hasChildren);
        auto defaults = _defaults.find(element.nodeName());
        if (defaults != _defaults.end()) {
            made->applyAttributeList(defaults->second);
        }
        Poco::AutoPtr<Poco::XML::NamedNodeMap> attributes = element.attributes();
        for (unsigned long i = 0; i < attributes->length(); ++i) {
            made->setAttribute(attributes->item(i)->nodeName(), attributes->item(i)->nodeValue());
        }
        for (Node* node = element.firstChild(); node != nullptr; node = node->nextSibling()) {
            if (node->nodeType() != Node::ELEMENT_NODE || kSkippedElements.count(node->nodeName()) > 0) continue;
            if (!made->isContainer()) {
                throw LayoutError(_file.string() + ": control \"" + made->name() + "\" of type " + made->type() +
                                  " cannot hold " + node->nodeName());
            }
            made->add(control(static_cast<Element&>(*node)));
        }
        return made;
    }

    const std::filesystem::path& _file;
    const LayoutBuilder::Factory& _factory;
    std::map<std::string, std::string> _defaults;
};

}  // namespace

LayoutBuilder::Layout LayoutBuilder::build(const std::filesystem::path& file, const Factory& factory) {
    const auto text = ReadFileContents(file);
    if (!text) {
        throw LayoutError("layout " + file.string() + " cannot be opened");
    }
    Poco::AutoPtr<Poco::XML::Document> document;
    try {
        Poco::XML::DOMParser parser;
        document = parser.parseString(*text);
    } catch (const Poco::Exception& e) {
        throw LayoutError("layout " + file.string() + " is not well-formed XML: " + e.displayText());
    }
    Element* top = document->documentElement();
    if (top == nullptr) {
        throw LayoutError("layout " + file.string() + " is empty");
    }
    Layout layout = Builder(file, factory).build(*top);
    if (!layout.root) {
        throw LayoutError("layout " + file.string() + " holds no control");
    }
    return layout;
}

}  // namespace platform::ui
