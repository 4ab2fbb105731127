// A plain element tree read from XML text: tag names, attributes, texts, children.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(std::wstring tagName) : tagName_(std::move(tagName)) {}
    // Frees deep trees without deep recursion.
    ~XmlElement();
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    const std::wstring& tagName() const { return tagName_; }
    const std::wstring& text() const { return text_; }
    // Empty when absent.
    std::wstring attribute(const std::wstring& name) const;
    const std::map<std::wstring, std::wstring>& attributes() const { return attributes_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // Null when the index is negative or too large.
    const XmlElement* child(int index) const;

    void setText(std::wstring text) { text_ = std::move(text); }
    // A second attribute of the same name replaces the value.
    void setAttribute(const std::wstring& name, const std::wstring& value) { attributes_[name] = value; }
    XmlElement* appendChild(std::unique_ptr<XmlElement> child);

private:
    std::wstring tagName_;
    std::wstring text_;
    std::map<std::wstring, std::wstring> attributes_;
    std::vector<std::unique_ptr<XmlElement>> children_;
};

class XmlDocument {
public:
    // Parses the text; on failure returns false and keeps no tree. On success replaces
    // any old tree.
    [[nodiscard]] bool loadFromString(const std::wstring& text);
    // The root element; null before loading or after a failed load.
    const XmlElement* root() const { return root_.get(); }
    // Why the last load failed (the parser's first problem), empty when it did not.
    const std::wstring& error() const { return error_; }

private:
    std::unique_ptr<XmlElement> root_;
    std::wstring error_;
};
