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

#include "platform/WorkerThread.h"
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

    CDecodeAhead() = default;
    ~CDecodeAhead();
    CDecodeAhead(const CDecodeAhead&) = delete;
    CDecodeAhead& operator=(const CDecodeAhead&) = delete;

    // UI thread. Each picture comes back to manager->TakeDecoded on the UI thread, unless
    // the window went first. False when no worker could take it: the UI thread then
    // decodes it itself when it draws it.
    [[nodiscard]] bool Queue(CWindowManagerUI* manager, Request request);
    // The window is going: nothing more is handed to it.
    void Close();

    // Any thread: the decoding itself. The result holds no image when it failed.
    static std::unique_ptr<Result> Decode(const Request& request);

private:
    struct Shared {
        std::mutex lock;
        std::deque<Request> queue;  // under lock
        bool busy = false;          // under lock: a worker drains the queue
        bool closed = false;        // under lock
        CWindowManagerUI* manager = nullptr;  // UI thread only
    };
    static void Work(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    utility::WorkerThread worker_;
};

}  // namespace ui
