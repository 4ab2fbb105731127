/*
 * Builds a control tree from skin markup read from a module resource, from inline text or from a
 * file. The root's Image, Font and Default children are registered with the manager first. A root
 * named Window also passes its attributes to the manager when the manager has a paint window.
 * Parse then walks the child elements recursively: it creates each control from the built-in table
 * or the callback, attaches it to its parent, and applies default and element attributes while the
 * control is briefly bound to the manager. Include elements run a fresh builder per repetition,
 * sharing the thread-local depth counter, the callback and the resource type, and a failure at any
 * depth sets one flag so each level discards what it built.
 */
#include "ui/DialogBuilder.h"

#include <cwchar>

#include "platform/Log.h"
#include "ui/BasicContainers.h"
#include "ui/BasicControls.h"
#include "ui/Container.h"
#include "ui/HorizontalLayout.h"
#include "ui/ScrollBar.h"
#include "ui/TabLayout.h"
#include "ui/VerticalLayout.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// Includes that include themselves would otherwise recurse until the stack runs out.
constexpr int kMaxIncludeDepth = 16;
// Raised around each nested include build and checked before one starts. Once 16 builds are nested
// on this thread, further includes are logged and skipped instead of recursing.
thread_local int g_includeDepth = 0;

// Null is false. Any letter case of "true" ("TRUE", "True") is true, and every other value is
// false.
bool IsTrueNoCase(const wchar_t* value) { return value != nullptr && _wcsicmp(value, L"true") == 0; }

template <class T>
CControlUI* Make() {
    return new T;
}

// The name is compared without regard to case. The factory returns a new control that nothing owns
// yet.
struct ElementClass {
    const wchar_t* name;
    CControlUI* (*create)();
};

// Searched in order by CreateBuiltIn. Several names build the same class (Combo and ComboBox,
// TreeView and Tree, HorizontalLayout and HBox), so markup may use either.
const ElementClass kElementClasses[] = {
    {L"Control", &Make<CControlUI>},
    {L"Container", &Make<CContainerUI>},
    {L"VerticalLayout", &Make<CVerticalLayoutUI>},
    {L"ZIzo", &Make<CVerticalLayoutUI>},
    {L"HorizontalLayout", &Make<CHorizontalLayoutUI>},
    {L"HBox", &Make<CHorizontalLayoutUI>},
    {L"TabLayout", &Make<CTabLayoutUI>},
    {L"TileLayout", &Make<CTileLayoutUI>},
    {L"ChildLayout", &Make<CChildLayoutUI>},
    {L"TransBkContainer", &Make<CTransBkContainerUI>},
    {L"Label", &Make<CLabelUI>},
    {L"Text", &Make<CTextUI>},
    {L"Button", &Make<CButtonUI>},
    {L"Option", &Make<COptionUI>},
    {L"CheckBox", &Make<CCheckBoxUI>},
    {L"Progress", &Make<CProgressUI>},
    {L"Slider", &Make<CSliderUI>},
    {L"Edit", &Make<CEditUI>},
    {L"RichEdit", &Make<CRichEditUI>},
    {L"ScrollBar", &Make<CScrollBarUI>},
    {L"List", &Make<CListUI>},
    {L"ListHeader", &Make<CListHeaderUI>},
    {L"ListHeaderItem", &Make<CListHeaderItemUI>},
    {L"ListTextElement", &Make<CListTextElementUI>},
    {L"ListLabelElement", &Make<CListLabelElementUI>},
    {L"ListHBoxElement", &Make<CListHBoxElementUI>},
    {L"ListContainerElement", &Make<CListContainerElementUI>},
    {L"Combo", &Make<CComboUI>},
    {L"ComboBox", &Make<CComboUI>},
    {L"TreeView", &Make<CTreeViewUI>},
    {L"Tree", &Make<CTreeViewUI>},
    {L"TreeNode", &Make<CTreeNodeUI>},
    {L"DateTime", &Make<CDateTimeUI>},
    {L"ActiveX", &Make<CActiveXUI>},
    {L"WebBrowser", &Make<CWebBrowserUI>},
    {L"GifAnim", &Make<CGifAnimUI>},
};

// Controls built here are unbound between steps; bound again before they go, so
// that the manager forgets whatever they queued (a "scroll" notification from a
// bar's "value", for instance).
void Discard(CControlUI* control, CWindowManagerUI* manager) {
    if (manager != nullptr) control->SetManager(manager, control->GetParent(), false);
    control->Delete();
}

// These are handled by RegisterResources, and only among the root's direct children. Parse skips
// them at every level, so one nested below the root registers nothing.
bool IsResourceElement(const wchar_t* name) {
    return _wcsicmp(name, L"Image") == 0 || _wcsicmp(name, L"Font") == 0 || _wcsicmp(name, L"Default") == 0 ||
           _wcsicmp(name, L"MultiLanguage") == 0;
}

}  // namespace

// The type is reset first so that a reused builder loading a file or text does not read include
// sources as resource ids left from an earlier resource load.
CControlUI* CDialogBuilder::Create(const wchar_t* markup, const wchar_t* type, IDialogBuilderCallback* callback,
                                   CWindowManagerUI* manager, CControlUI* parent) {
    m_pstrType = nullptr;
    if (markup == nullptr) return nullptr;
    // A pointer value that fits in 16 bits is a resource id, not a string. A type is then
    // required, and it is kept so that includes load as resources of that same type.
    if (IS_INTRESOURCE(markup)) {
        if (type == nullptr) return nullptr;
        m_pstrType = type;
        HINSTANCE module = CWindowManagerUI::GetResourceInstance();
        HRSRC resource = ::FindResourceW(module, markup, type);
        if (resource == nullptr) return nullptr;
        HGLOBAL loaded = ::LoadResource(module, resource);
        if (loaded == nullptr) return nullptr;
        const DWORD size = ::SizeofResource(module, resource);
        // The bytes are read as UTF-8 with their length taken from SizeofResource.
        const BYTE* bytes = static_cast<const BYTE*>(::LockResource(loaded));
        if (bytes == nullptr || !m_xml.LoadFromMem(bytes, size, CMarkupDoc::kUtf8)) return nullptr;
    } else if (*markup == L'<') {
        if (!m_xml.Load(markup)) return nullptr;
    } else {
        if (!m_xml.LoadFromFile(markup)) return nullptr;
    }
    // All three loading paths end in the overload below, which builds from m_xml.
    return Create(callback, manager, parent);
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* callback, CWindowManagerUI* manager, CControlUI* parent) {
    // Kept in a member so that Parse and every nested include builder use the same callback.
    m_pCallback = callback;
    CMarkupElement root = m_xml.GetRoot();
    if (!root.IsValid()) return nullptr;
    // Without a manager nothing is registered and no window attribute is applied. Parse still
    // creates controls, but it sets no attributes on them.
    if (manager != nullptr) {
        RegisterResources(root, manager);
        // The root's name is compared without case. Its attributes reach the manager in document
        // order, and only when the manager already has a paint window.
        if (_wcsicmp(root.GetName(), L"Window") == 0 && manager->GetPaintWindow() != nullptr) {
            const int count = root.GetAttributeCount();
            for (int i = 0; i < count; ++i) {
                manager->SetWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i));
            }
        }
    }
    // One flag serves the whole tree: fail sets it at any depth, and each level checks it after
    // parsing a child's subtree.
    bool failed = false;
    return Parse(&root, parent, manager, &failed);
}

// Unknown elements and attributes are ignored. When an attribute repeats, the later value wins.
void CDialogBuilder::RegisterResources(const CMarkupElement& root, CWindowManagerUI* manager) {
    for (CMarkupElement node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
        const wchar_t* element = node.GetName();
        const int count = node.GetAttributeCount();
        if (_wcsicmp(element, L"Image") == 0) {
            const wchar_t* name = nullptr;
            const wchar_t* type = nullptr;
            DWORD mask = 0;
            bool shared = false;
            for (int i = 0; i < count; ++i) {
                const wchar_t* key = node.GetAttributeName(i);
                const wchar_t* value = node.GetAttributeValue(i);
                if (_wcsicmp(key, L"name") == 0) {
                    name = value;
                } else if (_wcsicmp(key, L"restype") == 0) {
                    type = value;
                } else if (_wcsicmp(key, L"mask") == 0) {
                    mask = CWindowManagerUI::ParseColor(value);
                } else if (_wcsicmp(key, L"shared") == 0) {
                    shared = IsTrueNoCase(value);
                }
            }
            // An image with no name or an empty name is skipped, while a missing restype stays
            // null.
            if (name != nullptr && *name != 0) manager->AddImage(name, type, mask, false, shared);
        } else if (_wcsicmp(element, L"Font") == 0) {
            // An id of -1 means a font without an id is skipped. A non-numeric id parses to 0, so
            // id="x" registers font 0. Size defaults to 12.
            int id = -1;
            const wchar_t* face = nullptr;
            int size = 12;
            bool bold = false, underline = false, italic = false, isDefault = false, shared = false;
            for (int i = 0; i < count; ++i) {
                const wchar_t* key = node.GetAttributeName(i);
                const wchar_t* value = node.GetAttributeValue(i);
                if (_wcsicmp(key, L"id") == 0) {
                    id = static_cast<int>(wcstol(value, nullptr, 10));
                } else if (_wcsicmp(key, L"name") == 0) {
                    face = value;
                } else if (_wcsicmp(key, L"size") == 0) {
                    size = static_cast<int>(wcstol(value, nullptr, 10));
                } else if (_wcsicmp(key, L"bold") == 0) {
                    bold = IsTrueNoCase(value);
                } else if (_wcsicmp(key, L"underline") == 0) {
                    underline = IsTrueNoCase(value);
                } else if (_wcsicmp(key, L"italic") == 0) {
                    italic = IsTrueNoCase(value);
                } else if (_wcsicmp(key, L"default") == 0) {
                    isDefault = IsTrueNoCase(value);
                } else if (_wcsicmp(key, L"shared") == 0) {
                    shared = IsTrueNoCase(value);
                }
            }
            if (id >= 0 && face != nullptr && *face != 0) {
                manager->AddFont(id, face, size, bold, underline, italic, shared);
                // The default font is set only for a font that was also added, and with the same
                // face, size and style.
                if (isDefault) manager->SetDefaultFont(face, size, bold, underline, italic, shared);
            }
        } else if (_wcsicmp(element, L"Default") == 0) {
            const wchar_t* name = nullptr;
            // A Default element without a value attribute registers an empty attribute list under
            // its name.
            const wchar_t* value = L"";
            bool shared = false;
            for (int i = 0; i < count; ++i) {
                const wchar_t* key = node.GetAttributeName(i);
                if (_wcsicmp(key, L"name") == 0) {
                    name = node.GetAttributeValue(i);
                } else if (_wcsicmp(key, L"value") == 0) {
                    value = node.GetAttributeValue(i);
                } else if (_wcsicmp(key, L"shared") == 0) {
                    shared = IsTrueNoCase(node.GetAttributeValue(i));
                }
            }
            if (name != nullptr && *name != 0) manager->AddDefaultAttributeList(name, value, shared);
        }
    }
}

// The first case-insensitive match wins. Names not in the table give null and are left to the
// callback.
CControlUI* CDialogBuilder::CreateBuiltIn(const wchar_t* className) const {
    for (const auto& entry : kElementClasses) {
        if (_wcsicmp(className, entry.name) == 0) return entry.create();
    }
    return nullptr;
}

// Each element becomes one control, with its own children parsed by a recursive call. Later
// siblings stay in the parent, or are deleted when there is no parent.
CControlUI* CDialogBuilder::Parse(CMarkupElement* root, CControlUI* parent, CWindowManagerUI* manager,
                                  bool* failed) {
    CControlUI* result = nullptr;
    // Top-level controls after the first have no owner; they are discarded.
    auto keep = [&result, parent, manager](CControlUI* control) {
        if (control == nullptr) return;
        if (result == nullptr) {
            result = control;
        } else if (parent == nullptr) {
            Discard(control, manager);
        }
    };
    // Marks the whole build as failed. When no parent owns the first kept control, that control is
    // discarded too. It returns null so that each caller returns immediately.
    auto fail = [&result, parent, manager, failed]() -> CControlUI* {
        *failed = true;
        if (parent == nullptr && result != nullptr) Discard(result, manager);
        return nullptr;
    };

    for (CMarkupElement node = root->GetChild(); node.IsValid(); node = node.GetSibling()) {
        const wchar_t* className = node.GetName();
        if (IsResourceElement(className)) continue;

        if (_wcsicmp(className, L"Include") == 0) {
            if (!node.HasAttributes()) continue;
            // The count defaults to 1. A count of "0", a negative number or a non-numeric value
            // makes the loop include nothing.
            int count = 1;
            wchar_t buffer[32] = {};
            if (node.GetAttributeValue(L"count", buffer, 32)) count = static_cast<int>(wcstol(buffer, nullptr, 10));
            wchar_t source[kMaxIncludeSource] = {};
            if (!node.GetAttributeValue(L"source", source, kMaxIncludeSource)) continue;
            if (g_includeDepth >= kMaxIncludeDepth) {
                common::writeLog("ui::CDialogBuilder::Parse", __LINE__, L"include nested too deeply: %s", source);
                continue;
            }
            // Each repetition loads the source again in a new builder. For resource markup the
            // source is a decimal id, so "105" loads resource 105 of the same type. A nested build
            // that fails contributes nothing and does not set this builder's failed flag.
            for (int i = 0; i < count; ++i) {
                ++g_includeDepth;
                CDialogBuilder builder;
                CControlUI* included = nullptr;
                if (m_pstrType != nullptr) {
                    const WORD id = static_cast<WORD>(wcstol(source, nullptr, 10));
                    included = builder.Create(MAKEINTRESOURCEW(id), m_pstrType, m_pCallback, manager, parent);
                } else {
                    included = builder.Create(source, nullptr, m_pCallback, manager, parent);
                }
                // Lowered right after each nested build, so sibling includes at the same level do
                // not add to the depth.
                --g_includeDepth;
                keep(included);
            }
            continue;
        }

        // Built-in names take precedence over the callback. An element that neither knows is
        // skipped along with its whole subtree.
        CControlUI* control = CreateBuiltIn(className);
        if (control == nullptr && m_pCallback != nullptr) control = m_pCallback->CreateControl(className);
        if (control == nullptr) continue;

        // Children are parsed and added before this control is attached or given its attributes. A
        // failure below discards this control and stops the whole build.
        if (node.HasChildren()) {
            Parse(&node, control, manager, failed);
            if (*failed) {
                Discard(control, manager);
                return fail();
            }
        }

        if (parent != nullptr) {
            // Unlike the other flags, cover must be exactly "true", compared case-sensitively.
            const wchar_t* cover = node.GetAttributeValue(L"cover");
            auto* parentNode = static_cast<CTreeNodeUI*>(parent->GetInterface(L"TreeNode"));
            if (cover != nullptr && wcscmp(cover, L"true") == 0) {
                parent->SetCover(control);
            } else if (parentNode != nullptr) {
                // A tree-node parent takes children through AddChildNode. A refused child is
                // discarded, and parsing goes on with the next sibling.
                if (!parentNode->AddChildNode(control)) {
                    Discard(control, manager);
                    continue;
                }
            } else {
                auto* container = static_cast<IContainerUI*>(parent->GetInterface(L"IContainer"));
                // A parent that is neither a tree node nor a container fails the whole build.
                if (container == nullptr) {
                    Discard(control, manager);
                    return fail();
                }
                if (!container->Add(control)) {
                    Discard(control, manager);
                    continue;
                }
            }
        }

        // The control is bound only while its attributes are set. Class defaults are applied
        // first, then the element's own attributes in document order, so the element's values
        // override the defaults.
        if (manager != nullptr) {
            control->SetManager(manager, control->GetParent(), false);
            if (const wchar_t* defaults = manager->GetDefaultAttributeList(className)) {
                control->ApplyAttributeList(defaults);
            }
            const int count = node.GetAttributeCount();
            for (int i = 0; i < count; ++i) control->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
            control->SetManager(nullptr, control->GetParent(), false);
        }
        keep(control);
    }
    return result;
}

}  // namespace ui
