// Pictures decoded ahead of the frame that first draws them, on a thread of their own, so
// that a page switch or a new background finds them decoded instead of holding the UI
// thread for the decode. The worker makes exactly what the UI thread would make
// (CWindowManagerUI::DecodeAtScale, LoadImage, ResampleImage) and hands each picture back
// through the UI thread's dispatcher: the window's image tables stay the UI thread's alone.
// A window that goes away meanwhile frees whatever is still on its way, and never waits
// for the worker: a thread in the middle of a decode ends on its own.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WorkerThread.h"
#include "ui/DrawInfo.h"
#include "ui/Gdi.h"
#include "ui/ResourceTypes.h"

namespace ui {

class CWindowManagerUI;

class CDecodeAhead {
public:
    struct Request {
        unsigned batch = 0;
        std::wstring name;  // a skin file or a file by absolute path
        DWORD mask = 0;
        int dpi = 96;
        // Where the picture is drawn, and the part of it drawn (all 0: the whole): a whole
        // plain picture drawn at another size is resampled to that size too.
        SIZE drawnAt{};
        RECT source{};
        bool plain = false;  // no corners, no tiling
    };
    struct Result {
        Result() = default;
        ~Result();
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;

        Request request;
        TImageInfo* image = nullptr;      // what GetImageAtScale gives at the request's scale
        TImageInfo* resampled = nullptr;  // what GetResampledImage gives for drawnAt, or null
    };

    // The kept base of a layered window composed again with a new picture in it, so that
    // the frame that shows the picture only copies the base: each layer drawn as a frame
    // draws it (CRenderHelper::DrawResolved), in paint order, into a canvas of the
    // client's size, from pictures the worker decodes itself.
    struct Layer {
        Request picture;
        TDrawInfo info;  // parsed, at the window's scale
        RECT item{};     // the control's rectangle
        RECT paint{};    // the part of it within the client
        RECT clip{};     // where its ancestors let it draw
        const void* control = nullptr;
        std::wstring attribute;
    };
    struct Composition {
        unsigned batch = 0;
        int dpi = 96;
        SIZE size{};
        std::vector<Layer> layers;
        std::unique_ptr<MemoryCanvas> canvas;  // the worker's work; null when a picture failed
    };

    CDecodeAhead() = default;
    ~CDecodeAhead();
    CDecodeAhead(const CDecodeAhead&) = delete;
    CDecodeAhead& operator=(const CDecodeAhead&) = delete;

    // UI thread. Each picture comes back to manager->TakeDecoded on the UI thread, unless
    // the window went first. False when no worker could take it: the UI thread then
    // decodes it itself when it draws it.
    [[nodiscard]] bool Queue(CWindowManagerUI* manager, Request request);
    // The same for a base to compose; it comes back to manager->TakeComposed.
    [[nodiscard]] bool Queue(CWindowManagerUI* manager, std::unique_ptr<Composition> composition);
    // The window is going: nothing more is handed to it.
    void Close();

    // Any thread: the decoding itself. The result holds no image when it failed.
    static std::unique_ptr<Result> Decode(const Request& request);
    static void Compose(Composition& composition);

private:
    struct Job {
        Request request;
        std::unique_ptr<Composition> composition;  // or else the request's picture alone
    };
    struct Shared {
        std::mutex lock;
        std::deque<Job> queue;      // under lock
        bool busy = false;          // under lock: a worker drains the queue
        bool closed = false;        // under lock
        CWindowManagerUI* manager = nullptr;  // UI thread only
    };
    static void Work(const std::shared_ptr<Shared>& shared);
    [[nodiscard]] bool Queue(CWindowManagerUI* manager, Job job);

    std::shared_ptr<Shared> shared_;
    utility::WorkerThread worker_;
};

}  // namespace ui
