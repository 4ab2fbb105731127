// The window manager of the skinned toolkit. One manager belongs to each window and
// owns its images, fonts, default attribute lists and control tree; the static
// members are the process-wide start-up calls and tables every manager shares.
//
// The resource side lives in WindowManagerResources.cpp (per window) and
// WindowManagerStatic.cpp (process-wide); the control-tree side in
// WindowManagerTree.cpp. The per-window resource tables are one member object that
// sets itself up (the first one in the process also prepares the shared defaults)
// and frees its images, fonts and lists when the manager goes away.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/Backdrop.h"
#include "ui/DecodeAhead.h"
#include "ui/DrawInfo.h"
#include "ui/Gdi.h"
#include "ui/LayeredMask.h"
#include "ui/LayeredPresenter.h"
#include "ui/ResourceTypes.h"
#include "ui/TextExtentCache.h"
#include "ui/UIEvents.h"
#include "ui/UIString.h"

namespace ui {

class CControlUI;

class CWindowManagerUI {
public:
    CWindowManagerUI() = default;
    CWindowManagerUI(const CWindowManagerUI&) = delete;
    CWindowManagerUI& operator=(const CWindowManagerUI&) = delete;

    // ---- process-wide start-up, in this order, before the first window ----
    static void SetInstance(HINSTANCE instance);
    static void SetLanguage(const wchar_t* code, const wchar_t* fallback);
    static void SetResourcePath(const wchar_t* path);
    // Unpacks ZIPRES <resourceId> into the in-memory archive, then loads the string
    // table file (next to the executable first, else from the skin).
    static void LoadSkinArchive(UINT resourceId, const wchar_t* stringTableFile);
    // Optional, before all of the above: starts unpacking ZIPRES <resourceId> of module on
    // a thread of its own, so that the unpacking overlaps the rest of the process's
    // start-up; the LoadSkinArchive of the same resource then waits for it instead of
    // unpacking. Where no thread can be started, LoadSkinArchive unpacks as usual.
    // firstPictures: skin pictures the first frame draws at their own size; once
    // LoadSkinArchive has the skin, the same thread decodes them, and GetImageEx takes each
    // once instead of decoding it.
    static void BeginSkinArchive(HINSTANCE module, UINT resourceId, std::vector<std::wstring> firstPictures = {});
    // Frees the first pictures no window took, after waiting for the thread: at the first
    // frame, and on every way out of start-up.
    static void DropFirstPictures();

    static HINSTANCE GetInstance();
    static void SetResourceInstance(HINSTANCE instance);  // overrides GetInstance for resource lookups
    static HINSTANCE GetResourceInstance();               // the override, else the instance
    static int GetOSMajorVersion();
    static const CWideString& GetLanguage();
    static const CWideString& GetResourcePath();  // empty, or ends in "\" or "/"

    // A skin file by relative path (disk folder first, then the archive) or by
    // absolute path. Returns new bytes the caller releases with delete[], or null
    // with size 0.
    [[nodiscard]] static BYTE* LoadFileData(const wchar_t* name, DWORD& size);
    [[nodiscard]] static bool LoadFileData(const wchar_t* name, std::string& bytes);

    // Decodes an image. type null/empty: a skin file; "*COLOR*": name is an ARGB
    // colour and the image is one pixel; else a module resource of that type (name
    // may be MAKEINTRESOURCEW). Null on failure; release with FreeImageInfo.
    [[nodiscard]] static TImageInfo* LoadImage(const wchar_t* name, const wchar_t* type, DWORD mask);
    // Decodes a picture file's bytes; any thread. Null on failure; release with FreeImageInfo.
    [[nodiscard]] static TImageInfo* DecodeImageBytes(const BYTE* bytes, size_t size, DWORD mask);

    // The colour table read from "colors.ini" next to the executable.
    static DWORD GetColorTableEntry(int index);  // 0 outside the table
    static void LoadColorTable();                // called by SetInstance

    // Enlarged rendering is never switched on in this product; attributes naming
    // enlarged variants are accepted and dropped.
    static bool IsEnlargeMode();
    static float GetEnlargeFactor();
    static bool IsEnlargeAttribute(const wchar_t* attributeName);  // the name contains "Enlarge"

    // Parses "#AARRGGBB" / "AARRGGBB" (leading whitespace and one "#" skipped).
    static DWORD ParseColor(const wchar_t* text);

    // ---- display scale (WindowManagerScale.cpp) ----
    // The window's DPI, 96 at 100 %. Markup lengths, font sizes and image geometry are
    // kept in 96-DPI units and reach device pixels through this one factor; nothing
    // else in the toolkit holds one.
    int GetDpi() const { return m_dpi; }
    // Takes a new DPI: fonts and images are made again at the new scale when next used
    // and the tree is laid out again. Moving the window is the caller's.
    void SetDpi(int dpi);
    int Scale(int value) const { return m_dpi == 96 ? value : ::MulDiv(value, m_dpi, 96); }
    SIZE Scale(SIZE size) const { return SIZE{Scale(size.cx), Scale(size.cy)}; }
    RECT Scale(const RECT& rc) const { return RECT{Scale(rc.left), Scale(rc.top), Scale(rc.right), Scale(rc.bottom)}; }
    int Unscale(int devicePixels) const { return m_dpi == 96 ? devicePixels : ::MulDiv(devicePixels, 96, m_dpi); }
    // The DPI of the monitor hWnd is on where the system tells it per window, else the
    // system's; 96 when neither answers.
    static int QueryWindowDpi(HWND hWnd);
    // The image to draw at this window's scale: at 96 DPI, and for pictures from disk
    // by absolute path, the image itself (GetImageEx); otherwise a copy resampled to the
    // scaled size from the nearest skin variant at or above the scale (ImageScaling.h),
    // kept until the scale changes.
    const TImageInfo* GetImageAtScale(const wchar_t* name, const wchar_t* type = nullptr, DWORD mask = 0,
                                      bool useHSL = false);
    // A copy of image resampled to width x height (area averaging down, interpolation
    // up), kept with the window's scaled images; for whole pictures drawn at another size.
    const TImageInfo* GetResampledImage(const wchar_t* name, const TImageInfo* image, int width, int height);
    // Whether a picture is drawn at its own size at dpi (GetImageEx): at 96 DPI, colours,
    // resources and files by absolute path.
    static bool DrawnAsIs(const wchar_t* name, const wchar_t* type, int dpi);
    // The picture GetImageAtScale makes for dpi when it is not drawn as is; null when it
    // cannot be made. Any thread; release with FreeImageInfo.
    [[nodiscard]] static TImageInfo* DecodeAtScale(const wchar_t* name, const wchar_t* type, DWORD mask, int dpi);
    static CWideString ScaledImageKey(const wchar_t* name, int dpi);
    static CWideString ResampledImageKey(const wchar_t* name, int dpi, int width, int height);

    // ---- pictures decoded ahead (WindowManagerAhead.cpp) ----
    // Decodes on a worker what the next frame needs once control's background becomes
    // image: that picture at this window's scale and size, and, when the control lies in
    // the kept base, the pictures of the base's other layers that were let go (the base is
    // composed again). ready runs on the UI thread once they are in the image tables: at
    // once when nothing is missing or no worker can take them (the frame then decodes
    // them as it always did), and never when the window goes first.
    void PrepareBkImage(CControlUI* control, const wchar_t* image, std::function<void()> ready);
    // The backgrounds of a page's controls, decoded ahead of the page's first frame (a page
    // not laid out yet: at their own size, resampled when drawn).
    void PreparePage(CControlUI* page);
    // The hand-over of a picture decoded ahead (CDecodeAhead, UI thread).
    void TakeDecoded(std::unique_ptr<CDecodeAhead::Result> result);

    // ---- per-window resources ----
    HWND GetPaintWindow() const { return m_hWndPaint; }
    HDC GetPaintDC() const { return m_hDcPaint; }

    TImageInfo* AddImage(const wchar_t* name, const wchar_t* type = nullptr, DWORD mask = 0, bool useHSL = false,
                         bool shared = false);
    const TImageInfo* GetImage(const wchar_t* name) const;
    const TImageInfo* GetImageEx(const wchar_t* name, const wchar_t* type = nullptr, DWORD mask = 0,
                                 bool useHSL = false);
    bool RemoveImage(const wchar_t* name);
    void RemoveAllImages();
    // A picture drawn only into what stays composed (the backdrop's base, the layered
    // mask) is let go after the frame that drew it, unless something draws it live; it
    // is decoded again when the composition is made again (a change of scale or size).
    void ReleaseOneOffImages();
    // Changes whenever images are let go: a draw info resolved before looks its image up again.
    unsigned GetImageGeneration() const { return m_res.imageGeneration; }
    // While it lives, images looked up are drawn into something kept composed.
    class OneOffDraw {
    public:
        explicit OneOffDraw(CWindowManagerUI& manager) : manager_(manager), saved_(manager.m_res.oneOffDraw) {
            manager.m_res.oneOffDraw = true;
        }
        ~OneOffDraw() { manager_.m_res.oneOffDraw = saved_; }
        OneOffDraw(const OneOffDraw&) = delete;
        OneOffDraw& operator=(const OneOffDraw&) = delete;

    private:
        CWindowManagerUI& manager_;
        bool saved_;
    };

    HFONT AddFont(int id, const wchar_t* faceName, int size, bool bold, bool underline, bool italic,
                  bool shared = false);
    HFONT GetFont(int id);
    TFontInfo* GetFontInfo(int id);
    void SetDefaultFont(const wchar_t* faceName, int size, bool bold, bool underline, bool italic,
                        bool shared = false);
    TFontInfo* GetDefaultFontInfo();

    // Default attribute lists by element name; the window's table first, then the
    // process-wide one.
    void AddDefaultAttributeList(const wchar_t* controlName, const wchar_t* attributeList, bool shared = false);
    const wchar_t* GetDefaultAttributeList(const wchar_t* controlName) const;

    // Sends every image and font added through this manager to the shared tables.
    void SetForceUseSharedRes(bool force) { m_res.forceShared = force; }
    bool IsForceUseSharedRes() const { return m_res.forceShared; }

    // The window's default colours, copied from the shared ones when the manager is made.
    DWORD GetDefaultDisabledColor() const { return m_res.disabledColor; }
    void SetDefaultDisabledColor(DWORD color) { m_res.disabledColor = color; }
    DWORD GetDefaultFontColor() const { return m_res.fontColor; }
    void SetDefaultFontColor(DWORD color) { m_res.fontColor = color; }
    DWORD GetDefaultLinkFontColor() const { return m_res.linkFontColor; }
    void SetDefaultLinkFontColor(DWORD color) { m_res.linkFontColor = color; }
    DWORD GetDefaultLinkHoverFontColor() const { return m_res.linkHoverFontColor; }
    void SetDefaultLinkHoverFontColor(DWORD color) { m_res.linkHoverFontColor = color; }
    DWORD GetDefaultSelectedBkColor() const { return m_res.selectedBkColor; }
    void SetDefaultSelectedBkColor(DWORD color) { m_res.selectedBkColor = color; }

    // Red 1-pixel pen that outlines repainted areas when "showdirty" is on.
    static HPEN GetUpdateRectPen();

    // ---- control tree (WindowManagerTree.cpp) ----
    // Replaces the tree: the old root and what refers to it go away first.
    bool AttachDialog(CControlUI* root);
    // Binds a subtree to this window (initialising each control) and enters its
    // named controls into the name table.
    bool InitControls(CControlUI* control, CControlUI* parent = nullptr);
    // Forgets every reference to a control that is about to be destroyed.
    void ReapObjects(CControlUI* control);
    // Takes the names of a subtree that has left the tree out of the name table;
    // another control of the same name still in the tree inherits each.
    void ForgetNames(CControlUI* subtree);
    CControlUI* GetRoot() const { return m_tree.root; }
    CControlUI* FindControl(const wchar_t* name) const;  // the earliest live holder of the name
    CControlUI* FindControl(POINT pt) const;             // topmost visible control accepting the mouse
    CControlUI* FindSubControlByName(CControlUI* parent, const wchar_t* name) const;
    void AddDelayedCleanup(CControlUI* control);  // destroyed when queued work is delivered
    void Invalidate();
    void Invalidate(RECT rc);
    void NeedUpdate() { m_tree.updateNeeded = true; }
    bool IsUpdateNeeded() const { return m_tree.updateNeeded; }
    bool IsFirstLayoutPending() const { return m_tree.firstLayout; }

    // Focus and notifications as far as the control tree needs them.
    CControlUI* GetFocus() const { return m_tree.focus; }
    void SetFocus(CControlUI* control, bool focusWnd = true);
    void SetFocusNeeded(CControlUI* control);
    bool SetNextTabControl(bool forward = true);
    bool SetTimer(CControlUI* control, UINT timerId, UINT elapse);
    bool KillTimer(CControlUI* control, UINT timerId);
    void KillTimer(CControlUI* control);
    void AddNotifier(INotifyUI* notifier);
    void RemoveNotifier(INotifyUI* notifier);
    void SendNotify(TNotifyInfo& msg, bool async = false, bool allowRepeat = true);
    void SendNotify(CControlUI* control, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false, bool allowRepeat = true);
    // Delivers queued notifications and destroys the delayed-cleanup controls (the
    // window does this on WM_APP + 1).
    void DeliverQueuedWork();
    void AddMouseLeaveNeeded(CControlUI* control);
    void RemoveMouseLeaveNeeded(CControlUI* control);
    void UsedVirtualWnd(bool used) { m_tree.usedVirtualWnd = used; }
    POINT GetMousePos() const { return m_tree.lastMousePos; }

    // ---- window attributes from markup (WindowManagerTree.cpp) ----
    void SetWindowAttribute(const wchar_t* name, const wchar_t* value);
    void AddWindowCustomAttribute(const wchar_t* name, const wchar_t* value);
    const wchar_t* GetWindowCustomAttribute(const wchar_t* name) const;  // null when absent
    // Window geometry from markup, in device pixels at the window's scale.
    SIZE GetInitSize() const { return Scale(m_win.initSize); }
    void SetInitSize(int cx, int cy);
    RECT GetSizeBox() const { return Scale(m_win.sizeBox); }
    void SetSizeBox(const RECT& rc) { m_win.sizeBox = rc; }
    RECT GetCaptionRect() const { return Scale(m_win.caption); }
    void SetCaptionRect(const RECT& rc) { m_win.caption = rc; }
    SIZE GetRoundCorner() const { return Scale(m_win.roundCorner); }
    void SetRoundCorner(int cx, int cy) { m_win.roundCorner = SIZE{cx, cy}; }
    SIZE GetMinInfo() const { return Scale(m_win.minInfo); }
    void SetMinInfo(int cx, int cy) { m_win.minInfo = SIZE{cx, cy}; }
    SIZE GetMaxInfo() const { return Scale(m_win.maxInfo); }
    void SetMaxInfo(int cx, int cy) { m_win.maxInfo = SIZE{cx, cy}; }
    bool IsShowUpdateRect() const { return m_win.showDirty; }
    void SetShowUpdateRect(bool show) { m_win.showDirty = show; }
    bool IsNoActivate() const { return m_win.noActivate; }
    void SetNoActivate(bool noActivate) { m_win.noActivate = noActivate; }
    BYTE GetOpacity() const { return m_win.opacity; }
    void SetOpacity(BYTE opacity);
    BYTE GetLayeredOpacity() const { return m_win.layeredOpacity; }
    void SetLayeredOpacity(BYTE opacity) { m_win.layeredOpacity = opacity; m_win.layeredChanged = true; }
    bool IsLayered() const { return m_win.layered; }
    void SetLayered(bool layered);
    TDrawInfo& GetLayeredImage() { return m_win.layeredImage; }
    void SetLayeredImage(const wchar_t* image);

    // ---- window, messages and painting (WindowManagerMessages.cpp) ----
    // Binds the manager to its window: takes the window's DC and enters the manager
    // into the process-wide list the message loop consults.
    void Init(HWND hWnd, const wchar_t* name = nullptr);
    const CWideString& GetName() const { return m_msg.name; }
    // The manager's share of a window message; true when handled, with the result.
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    // Runs before the window sees a queued message; true when the message is consumed.
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool TranslateAccelerator(MSG* msg);
    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    bool AddTranslateAccelerator(ITranslateAccelerator* accelerator);
    bool RemoveTranslateAccelerator(ITranslateAccelerator* accelerator);
    bool AddPostPaint(CControlUI* control);
    bool RemovePostPaint(CControlUI* control);
    // A native child window owned by a control: printed into the back buffer and
    // handing the framework focus to its control when it takes the native focus.
    bool AddNativeWindow(CControlUI* control, HWND hChildWnd);
    bool RemoveNativeWindow(HWND hChildWnd);
    CControlUI* GetNativeWindowOwner(HWND hChildWnd) const;
    // The back buffer (the DC painting goes to); null before the first paint.
    HDC GetOffscreenDC() const { return m_msg.offscreen.dc(); }
    bool IsPainting() const { return m_msg.painting; }
    // The layers of a layered window kept composed between frames (Backdrop.h).
    CBackdrop& GetBackdrop() { return m_backdrop; }
    // The sizes of texts measured in this window (TextExtentCache.h).
    TextExtentCache& GetTextExtents() { return m_textExtents; }
    // Frames handed to the system so far, and the area of the last one (client
    // coordinates): what a change costs is seen from outside the paint.
    unsigned GetFrameCount() const { return m_msg.frames; }
    RECT GetLastFrameRect() const { return m_msg.lastFrame; }
    // A layered window's frames are presented in place by a thread of its own
    // (LayeredPresenter.h); its presents so far are counted there.
    LayeredPresenter& GetPresenter() { return m_msg.presenter; }
    // Process-wide message loop: runs until WM_QUIT.
    static void MessageLoop();
    // The framework's look at a queued message before the native translation; true
    // when it was consumed.
    static bool TranslateMessage(const MSG* msg);
    // Every live manager in creation order.
    static const std::vector<CWindowManagerUI*>& GetManagers();

    // ---- mouse capture and tooltip (WindowManagerInput.cpp) ----
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return m_msg.mouseCapture; }
    HWND GetTooltipWindow() const { return m_msg.tooltip; }
    UINT GetHoverTime() const { return m_msg.hoverTime; }
    void SetHoverTime(UINT ms) { m_msg.hoverTime = ms; }
    CControlUI* GetHover() const { return m_tree.hover; }
    CControlUI* GetPushed() const { return m_tree.pushed; }

private:
    // A first picture decoded ahead (BeginSkinArchive), waited for while it is being made;
    // null when none was asked for under name and mask, or it could not be made.
    [[nodiscard]] static TImageInfo* TakeFirstPicture(const wchar_t* name, DWORD mask);
    void NoteImageUse(const wchar_t* key);
    // The UI thread decodes key itself: a copy decoded ahead of it is no longer wanted.
    void NoteDecodedHere(const wchar_t* key) {
        if (!m_ahead.pending.empty()) m_ahead.pending.erase(key);
    }
    // Queues the picture of an image attribute drawn over a control at rcItem; false when
    // nothing is missing or no worker takes it.
    bool DecodeAhead(const wchar_t* attribute, const RECT& rcItem, unsigned batch);
    void FinishBatch(unsigned batch);
    struct AheadState {
        struct Batch {
            int waiting = 0;
            std::function<void()> ready;
        };
        CDecodeAhead decoder;
        std::set<std::wstring> pending;  // keys whose pictures are on their way
        std::map<unsigned, Batch> batches;
        unsigned nextBatch = 1;
    };
    struct ResourceTables {
        ResourceTables();  // copies the shared default colours; the first one prepares the shared state
        ~ResourceTables();  // frees the images, fonts and lists of this window
        ResourceTables(const ResourceTables&) = delete;
        ResourceTables& operator=(const ResourceTables&) = delete;

        CStringPtrMap images;        // name -> TImageInfo*
        CStringPtrMap fonts;         // decimal id -> TFontInfo*
        CStringPtrMap defaultAttrs;  // element name -> CWideString*
        TFontInfo defaultFont;       // face name empty: the shared default stands in
        CStringPtrMap scaledImages;  // name at the current scale -> TImageInfo*
        CStringPtrMap scaledFonts;   // source record -> TFontInfo* at the current scale
        // Left behind by a change of scale: a native child may still hold a font, so
        // they go with the window.
        std::vector<TFontInfo*> retiredFonts;
        // Keys of this window's image tables: drawn into something kept composed since the
        // last release, and ever drawn live (those stay).
        std::set<std::wstring> oneOffImages;
        std::set<std::wstring> liveImages;
        bool oneOffDraw = false;
        unsigned imageGeneration = 0;
        bool forceShared = false;
        DWORD disabledColor = 0;
        DWORD fontColor = 0;
        DWORD linkFontColor = 0;
        DWORD linkHoverFontColor = 0;
        DWORD selectedBkColor = 0;
    };

    void MeasureFont(TFontInfo& font) const;
    // font itself at 96 DPI, else this window's copy of it at the window's scale.
    TFontInfo* AtScale(TFontInfo* font);

    int m_dpi = 96;

    // Native window and its device context; set when the manager is bound to a window.
    HWND m_hWndPaint = nullptr;
    HDC m_hDcPaint = nullptr;

    // Message, paint and capture state. Declared first so it goes last: dying
    // controls still invalidate and unregister themselves.
    struct MessageState {
        explicit MessageState(CWindowManagerUI* owner);  // enters the process-wide list
        ~MessageState();  // leaves it; frees the back buffers, the tooltip and the DC
        MessageState(const MessageState&) = delete;
        MessageState& operator=(const MessageState&) = delete;

        CWindowManagerUI* manager;
        CWideString name;
        MemoryCanvas offscreen;  // layered: a 32-bit DIB whose pixels are reached directly
        LayeredMask mask;        // the layered image's alpha, drawn at client size
        RECT layeredDirty{};
        bool layeredTimer = false;  // the repaint timer runs while layeredDirty waits
        bool presented = false;     // a layered frame reached the system, with the window at presentedRect
        RECT presentedRect{};
        bool presentingHere = false;  // the window's thread presents with place and size
        bool handedHere = false;      // the last frame was presented here, not by the present thread
        LayeredPresenter presenter;
        unsigned frames = 0;
        RECT lastFrame{};
        RECT bands{};            // what the bands of the frame being composed have painted
        bool bandsLeft = false;  // the frame has bands left: nothing is presented before they are
        bool painting = false;
        bool offscreenPaint = true;
        bool mouseTracking = false;
        bool mouseCapture = false;
        HWND tooltip = nullptr;
        TOOLINFOW toolInfo{};
        CWideString toolText;  // the tooltip window reads the text from here
        UINT hoverTime = 200;
        std::vector<IMessageFilterUI*> preFilters;
        std::vector<IMessageFilterUI*> filters;
        std::vector<ITranslateAccelerator*> accelerators;
        std::vector<CControlUI*> postPaint;
        std::vector<std::pair<HWND, CControlUI*>> nativeWindows;
    };
    bool OnPaintMessage(HDC printDc, UINT printFlags);
    // Applies the layered mask to what was painted and, when present, presents the frame;
    // answers the ms the mask took.
    double PaintLayered(const RECT& rcPaint, const RECT& rcClient, bool present);
    void PresentLayered();
    void QuiescePresenter();
    void MarkLayeredDirty(const RECT& rc);
    void StopLayeredTimer();
    void UpdateLayout();
    bool HandleInputMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    void DispatchTimer(UINT_PTR nativeId);
    void DeliverEvent(CControlUI* control, int type, WPARAM wParam, LPARAM lParam, POINT pt, CControlUI* sender);
    void ChangeHover(CControlUI* newHover);
    void ShowTooltip(CControlUI* control);
    void HideTooltip();
    bool IsMouseLeaveNeeded(CControlUI* control) const;
    // Takes a dying control off the post-paint and native-window lists.
    void ForgetPaintReferences(CControlUI* control);

    MessageState m_msg{this};
    CBackdrop m_backdrop;

    ResourceTables m_res;
    TextExtentCache m_textExtents;
    // After the tables: it goes first, so that nothing is handed over to tables that went.
    AheadState m_ahead;

    struct TimerInfo {
        CControlUI* sender;
        UINT localId;
        HWND hWnd;
        UINT_PTR nativeId;
        bool killed;
    };
    // The control tree and the input state it needs. Declared after the resources so
    // that it goes first: controls may still ask for fonts and images while dying.
    struct TreeState {
        explicit TreeState(CWindowManagerUI* owner) : manager(owner) {}
        ~TreeState();  // destroys the tree and whatever is still queued
        TreeState(const TreeState&) = delete;
        TreeState& operator=(const TreeState&) = delete;

        CWindowManagerUI* manager;
        CControlUI* root = nullptr;
        CControlUI* focus = nullptr;
        CControlUI* hover = nullptr;
        CControlUI* pushed = nullptr;
        CControlUI* keyPressed = nullptr;
        POINT lastMousePos{-1, -1};
        CStringPtrMap names;  // name -> CControlUI*
        bool firstLayout = true;
        bool updateNeeded = false;
        bool focusNeeded = false;
        bool usedVirtualWnd = false;
        bool asyncPosted = false;
        std::vector<INotifyUI*> notifiers;
        std::vector<CControlUI*> delayedCleanup;
        std::vector<TNotifyInfo*> asyncNotify;
        std::vector<CControlUI*> mouseLeaveNeeded;
        std::vector<TimerInfo> timers;
        UINT timerCounter = 0x1000;
    };
    struct WindowAttributes {
        ~WindowAttributes();
        SIZE initSize{};
        RECT sizeBox{};
        RECT caption{};
        SIZE roundCorner{};
        SIZE minInfo{};
        SIZE maxInfo{};
        bool showDirty = false;
        bool noActivate = false;
        BYTE opacity = 255;
        BYTE layeredOpacity = 255;
        bool layered = false;
        bool layeredChanged = false;
        TDrawInfo layeredImage;
        CStringPtrMap custom;  // name -> CWideString*
    };
    void ReleaseTree();
    void ReleaseName(CControlUI* control, const CWideString& name);

    WindowAttributes m_win;
    TreeState m_tree{this};
};

}  // namespace ui
