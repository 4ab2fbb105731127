#include "ui/DecodeAhead.h"

#include <utility>

#include "platform/MainThreadDispatcher.h"
#include "platform/Runable.h"
#include "ui/ImageScaling.h"
#include "ui/WindowManager.h"

namespace ui {

namespace {

// The last run has said it is done: its thread is only returning.
constexpr DWORD kFinishedThreadMs = 200;

}  // namespace

CDecodeAhead::Result::~Result() {
    if (image != nullptr) FreeImageInfo(image);
    if (resampled != nullptr) FreeImageInfo(resampled);
}

CDecodeAhead::~CDecodeAhead() { Close(); }

std::unique_ptr<CDecodeAhead::Result> CDecodeAhead::Decode(const Request& request) {
    auto result = std::make_unique<Result>();
    result->request = request;
    const wchar_t* name = request.name.c_str();
    if (CWindowManagerUI::DrawnAsIs(name, nullptr, request.dpi)) {
        result->image = CWindowManagerUI::LoadImage(name, nullptr, request.mask);
        if (result->image != nullptr) result->image->dwMask = request.mask;
    } else {
        result->image = CWindowManagerUI::DecodeAtScale(name, nullptr, request.mask, request.dpi);
    }
    const TImageInfo* image = result->image;
    if (image == nullptr || !request.plain || request.drawnAt.cx <= 0 || request.drawnAt.cy <= 0) return result;
    // As a frame draws it: the source clamped to the picture, and only a whole picture
    // drawn at another size is resampled.
    RECT source = request.source;
    if (source.left == 0 && source.top == 0 && source.right == 0 && source.bottom == 0) {
        source = RECT{0, 0, image->nX, image->nY};
    }
    if (source.right > image->nX) source.right = image->nX;
    if (source.bottom > image->nY) source.bottom = image->nY;
    const bool whole = source.left == 0 && source.top == 0 && source.right == image->nX && source.bottom == image->nY;
    if (whole && (request.drawnAt.cx != image->nX || request.drawnAt.cy != image->nY)) {
        const SIZE to = ResampledSize(*image, request.drawnAt);
        result->resampled = ResampleImage(*image, to.cx, to.cy);
    }
    return result;
}

void CDecodeAhead::Work(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        Request request;
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            if (shared->closed || shared->queue.empty()) {
                shared->busy = false;
                return;
            }
            request = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        std::unique_ptr<Result> result = Decode(request);
        // Dropped unrun (the window closed, or the post failed): the result frees its pictures.
        Runable* task = makeFunctionRunable([shared, result = std::move(result)]() mutable {
            if (shared->manager != nullptr) shared->manager->TakeDecoded(std::move(result));
        });
        (void)utility::postToMainThread(shared.get(), task);
    }
}

bool CDecodeAhead::Queue(CWindowManagerUI* manager, Request request) {
    // The pictures come back through the dispatcher: it must run on this window's thread.
    const utility::MainThreadDispatcher* dispatcher = utility::MainThreadDispatcher::instance();
    if (manager == nullptr || dispatcher == nullptr || dispatcher->threadId() != ::GetCurrentThreadId()) return false;
    if (!shared_) shared_ = std::make_shared<Shared>();
    shared_->manager = manager;
    bool start = false;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        if (shared_->closed) return false;
        shared_->queue.push_back(std::move(request));
        start = !shared_->busy;
        shared_->busy = true;
    }
    if (!start) return true;
    if (worker_.hasThread()) (void)worker_.stop(kFinishedThreadMs);
    std::shared_ptr<Shared> shared = shared_;
    Runable* task = makeFunctionRunable([shared] { Work(shared); });
    if (worker_.start(task)) return true;
    task->release();
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->queue.clear();
    shared_->busy = false;
    return false;
}

void CDecodeAhead::Close() {
    if (!shared_) return;
    shared_->manager = nullptr;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->closed = true;
        shared_->queue.clear();
    }
    utility::cancelMainThreadTasks(shared_.get());
    // Not waited for: a decode under way ends on its own and its picture is dropped.
    worker_.requestStop();
    if (worker_.hasThread()) (void)worker_.stop(0);
}

}  // namespace ui
