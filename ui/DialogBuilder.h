// Turns a skin markup file into a tree of controls: registers the images, fonts and
// default attribute lists it declares, applies the window attributes, creates one
// control per control element, wires it into its parent and feeds it its attributes.
#pragma once

#include <windows.h>

#include "ui/Markup.h"

namespace ui {

class CControlUI;
class CWindowManagerUI;

class IDialogBuilderCallback {
public:
    // A control for an element name the toolkit does not know, or null.
    virtual CControlUI* CreateControl(const wchar_t* className) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

class CDialogBuilder {
public:
    static constexpr int kMaxIncludeSource = 500;  // 499 characters and the terminator

    CDialogBuilder() = default;
    CDialogBuilder(const CDialogBuilder&) = delete;
    CDialogBuilder& operator=(const CDialogBuilder&) = delete;

    // markup: a skin file name, markup text (first character "<"), or a numeric
    // resource id below 65536 (MAKEINTRESOURCEW) of the given type. Returns the root
    // control, or null with the reader's error kept.
    CControlUI* Create(const wchar_t* markup, const wchar_t* type = nullptr, IDialogBuilderCallback* callback = nullptr,
                       CWindowManagerUI* manager = nullptr, CControlUI* parent = nullptr);
    // Builds from the document already loaded.
    CControlUI* Create(IDialogBuilderCallback* callback = nullptr, CWindowManagerUI* manager = nullptr,
                       CControlUI* parent = nullptr);

    CMarkupDoc* GetMarkup() { return &m_xml; }
    void GetLastErrorMessage(wchar_t* message, SIZE_T size) const { m_xml.GetLastErrorMessage(message, size); }
    void GetLastErrorLocation(wchar_t* source, SIZE_T size) const { m_xml.GetLastErrorLocation(source, size); }
    const wchar_t* GetLastErrorMessage() const { return m_xml.GetLastErrorMessage(); }
    const wchar_t* GetLastErrorLocation() const { return m_xml.GetLastErrorLocation(); }

private:
    // Parses sibling control elements under a parent; answers the first control
    // created, or null (also when the parent cannot hold children).
    CControlUI* Parse(CMarkupElement* root, CControlUI* parent, CWindowManagerUI* manager, bool* failed);
    void RegisterResources(const CMarkupElement& root, CWindowManagerUI* manager);
    CControlUI* CreateBuiltIn(const wchar_t* className) const;

    CMarkupDoc m_xml;
    IDialogBuilderCallback* m_pCallback = nullptr;
    const wchar_t* m_pstrType = nullptr;  // resource type when loading from module resources
};

}  // namespace ui
