#include "platform/XmlDocument.h"

#include "platform/XmlParser.h"

namespace {

// A name that occurs twice keeps the value of its first occurrence, as a lookup by name
// in the parser would give.
void readAttributes(const XmlParser& parser, XmlElement& element) {
    for (auto& [name, value] : parser.allAttributes()) {
        if (name.empty()) break;
        if (element.attributes().count(name) == 0) element.setAttribute(name, value);
    }
}

}  // namespace

XmlElement::~XmlElement() {
    // Move grandchildren into a flat list before they die, so destruction never recurses
    // as deep as the document nests.
    std::vector<std::unique_ptr<XmlElement>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<XmlElement> node = std::move(pending.back());
        pending.pop_back();
        for (auto& grandchild : node->children_) pending.push_back(std::move(grandchild));
        node->children_.clear();
    }
}

std::wstring XmlElement::attribute(const std::wstring& name) const {
    auto it = attributes_.find(name);
    return it == attributes_.end() ? std::wstring() : it->second;
}

const XmlElement* XmlElement::child(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= children_.size()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

XmlElement* XmlElement::appendChild(std::unique_ptr<XmlElement> child) {
    children_.push_back(std::move(child));
    return children_.back().get();
}

bool XmlDocument::loadFromString(const std::wstring& text) {
    XmlParser parser;
    if (!parser.parse(text)) {
        error_ = parser.result();
        root_.reset();
        return false;
    }
    error_.clear();
    root_.reset();
    if (!parser.nextElement()) return true;
    auto root = std::make_unique<XmlElement>(parser.elementName());
    readAttributes(parser, *root);

    // Depth-first with an explicit stack: a deeply nested document must not exhaust the
    // thread's stack.
    std::vector<XmlElement*> parents{root.get()};
    parser.enterElement();
    while (!parents.empty()) {
        if (parser.nextElement()) {
            auto child = std::make_unique<XmlElement>(parser.elementName());
            readAttributes(parser, *child);
            child->setText(parser.elementText());
            parents.push_back(parents.back()->appendChild(std::move(child)));
            parser.enterElement();
        } else {
            parser.leaveElement();
            parents.pop_back();
        }
    }
    root_ = std::move(root);
    return true;
}
