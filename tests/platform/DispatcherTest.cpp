// The UI-thread dispatcher, timers and worker threads, run against a real message loop
// on the test's main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/TaskTimer.h"
#include "platform/WorkerThread.h"

using utility::MainThreadDispatcher;

namespace {

// Counts its runs and its release; the release must come after every run has returned.
class ProbeTask : public Runable {
public:
    struct Counters {
        std::atomic<int> runs{0};
        std::atomic<int> released{0};
        std::atomic<bool> releasedDuringRun{false};
        std::atomic<DWORD> lastThread{0};
    };
    ProbeTask(Counters& counters, std::function<void()> body = nullptr) : c_(counters), body_(std::move(body)) {}
    ~ProbeTask() override {
        if (inRun_) c_.releasedDuringRun = true;
        ++c_.released;
    }
    void run() override {
        inRun_ = true;
        c_.lastThread = GetCurrentThreadId();
        ++c_.runs;
        if (body_) body_();
        inRun_ = false;
    }

private:
    Counters& c_;
    std::function<void()> body_;
    bool inRun_ = false;
};

MainThreadDispatcher* dispatcher() {
    common::initLog();  // creates the dispatcher on this (the UI) thread; later calls reuse it
    return MainThreadDispatcher::instance();
}

// Pumps this thread's messages until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return false;
        // Short slices: some conditions change on other threads without a message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(until - now, 10)),
                                  QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

void pumpFor(DWORD ms) {
    pumpUntil([] { return false; }, ms);
}

}  // namespace

TEST(MainThreadDispatcher, InitLogCreatesOneDispatcherWithAMessageOnlyWindow) {
    MainThreadDispatcher* d = dispatcher();
    ASSERT_NE(d, nullptr);
    bool messageOnly = false;
    for (HWND w = nullptr; (w = FindWindowExW(HWND_MESSAGE, w, L"STATIC", nullptr)) != nullptr;) {
        messageOnly = messageOnly || w == d->window();
    }
    EXPECT_TRUE(messageOnly);
    EXPECT_EQ(d->threadId(), GetCurrentThreadId());
    common::initLog();
    EXPECT_EQ(MainThreadDispatcher::instance(), d);
}

TEST(MainThreadDispatcher, PostsFromWorkerThreadsRunOnTheUiThreadInOrder) {
    MainThreadDispatcher* d = dispatcher();
    ASSERT_NE(d, nullptr);
    constexpr int kWorkers = 3;
    constexpr int kTasks = 300;
    std::vector<std::pair<int, int>> ran;  // (worker, sequence), touched on the UI thread only
    std::atomic<int> wrongThread{0};
    const DWORD uiThread = GetCurrentThreadId();

    utility::WorkerThread workers[kWorkers];
    int owners[kWorkers] = {};
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_TRUE(workers[w].start(makeFunctionRunable([&, w] {
            for (int i = 0; i < kTasks; ++i) {
                d->post(&owners[w], makeFunctionRunable([&, w, i] {
                    if (GetCurrentThreadId() != uiThread) ++wrongThread;
                    ran.emplace_back(w, i);
                }));
            }
        })));
    }
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == kWorkers * kTasks; }, 20000));
    for (auto& worker : workers) worker.stop(5000);

    EXPECT_EQ(wrongThread.load(), 0);
    int next[kWorkers] = {};
    for (const auto& [w, i] : ran) {
        EXPECT_EQ(i, next[w]) << "worker " << w;
        next[w] = i + 1;
    }
}

TEST(MainThreadDispatcher, CancelDropsQueuedTasksButNotLaterOnes) {
    MainThreadDispatcher* d = dispatcher();
    ASSERT_NE(d, nullptr);
    int owner = 0, other = 0;
    ProbeTask::Counters before, after, unrelated;
    d->post(&owner, new ProbeTask(before));
    d->post(&owner, new ProbeTask(before));
    d->post(&other, new ProbeTask(unrelated));
    d->cancel(&owner);
    // Posted after the cancel while the two older ones still wait in the queue: only this
    // one may run.
    d->post(&owner, new ProbeTask(after));
    ASSERT_TRUE(pumpUntil([&] { return before.released == 2 && after.released == 1 && unrelated.released == 1; }));
    EXPECT_EQ(before.runs.load(), 0);
    EXPECT_EQ(after.runs.load(), 1);
    EXPECT_EQ(unrelated.runs.load(), 1);
    EXPECT_EQ(after.lastThread.load(), GetCurrentThreadId());

    // Cancelling an owner that never posted does nothing; its first post runs.
    int fresh = 0;
    d->cancel(&fresh);
    ProbeTask::Counters freshTasks;
    d->post(&fresh, new ProbeTask(freshTasks));
    ASSERT_TRUE(pumpUntil([&] { return freshTasks.released == 1; }));
    EXPECT_EQ(freshTasks.runs.load(), 1);
}

// More posts than a message queue holds (10000 on Windows): whatever the queue refuses is
// reported and released at once, whatever it takes runs; nothing leaks.
TEST(MainThreadDispatcher, PostsBeyondTheQueueLimitAreReleasedNotLeaked) {
    MainThreadDispatcher* d = dispatcher();
    ASSERT_NE(d, nullptr);
    constexpr int kPosts = 12000;
    int owner = 0;
    ProbeTask::Counters c;
    int accepted = 0;
    for (int i = 0; i < kPosts; ++i) accepted += d->post(&owner, new ProbeTask(c)) ? 1 : 0;
    EXPECT_EQ(c.released.load(), kPosts - accepted);
    ASSERT_TRUE(pumpUntil([&] { return c.released == kPosts; }, 20000));
    EXPECT_EQ(c.runs.load(), accepted);
}

TEST(MainThreadDispatcher, StrayPostedMessageIsIgnored) {
    MainThreadDispatcher* d = dispatcher();
    ASSERT_NE(d, nullptr);
    // Not a task of ours: must be neither run nor freed.
    PostMessageW(d->window(), MainThreadDispatcher::kPostMessage, 0, 0x12345678);
    int owner = 0;
    ProbeTask::Counters c;
    d->post(&owner, new ProbeTask(c));
    ASSERT_TRUE(pumpUntil([&] { return c.released == 1; }));
    EXPECT_EQ(c.runs.load(), 1);
}

namespace {
struct Ticker {
    void tick() { ++ticks; }
    int ticks = 0;
};
}  // namespace

TEST(TaskTimer, RepeatsUntilStoppedThenReleasesItsTask) {
    ASSERT_NE(dispatcher(), nullptr);
    Ticker ticker;  // the usual form: a member function of the window
    utility::TaskTimer memberTimer;
    ASSERT_TRUE(memberTimer.start(15, new MemberFuncRunable<Ticker>(&ticker, &Ticker::tick)));

    ProbeTask::Counters c;
    utility::TaskTimer timer;
    ASSERT_TRUE(timer.start(10, new ProbeTask(c)));
    EXPECT_TRUE(timer.isRunning());
    ASSERT_TRUE(pumpUntil([&] { return c.runs >= 3; }));
    EXPECT_EQ(c.lastThread.load(), GetCurrentThreadId());
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(c.released.load(), 1);
    const int runs = c.runs;
    pumpFor(100);
    EXPECT_EQ(c.runs.load(), runs);
    EXPECT_GE(ticker.ticks, 3);
    memberTimer.stop();
}

TEST(MainThreadDispatcher, NullSafePostRunsOnTheUiThread) {
    ASSERT_NE(dispatcher(), nullptr);
    int owner = 0;
    ProbeTask::Counters c;
    EXPECT_TRUE(utility::postToMainThread(&owner, new ProbeTask(c)));
    utility::cancelMainThreadTasks(&owner);
    ASSERT_TRUE(pumpUntil([&] { return c.released == 1; }));
    EXPECT_EQ(c.runs.load(), 0);
}

TEST(TaskTimer, RefusesIntervalZeroMissingTaskAndOffThreadUse) {
    MainThreadDispatcher* d = dispatcher();
    ASSERT_NE(d, nullptr);
    utility::TaskTimer timer;
    ProbeTask::Counters c;
    EXPECT_FALSE(timer.start(0, new ProbeTask(c)));
    EXPECT_EQ(c.released.load(), 1);  // a refused task is not leaked
    EXPECT_FALSE(timer.start(10, nullptr));
    EXPECT_FALSE(timer.isRunning());

    ProbeTask::Counters offThread;
    UINT_PTR id = 1;
    utility::WorkerThread worker;
    ASSERT_TRUE(worker.start(makeFunctionRunable([&] { id = d->setTimer(10, new ProbeTask(offThread)); })));
    worker.stop(5000);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(offThread.released.load(), 1);
}

TEST(TaskTimer, TaskThatStopsItsOwnTimerIsReleasedAfterItsRun) {
    ASSERT_NE(dispatcher(), nullptr);
    ProbeTask::Counters c;
    utility::TaskTimer timer;
    ASSERT_TRUE(timer.start(10, new ProbeTask(c, [&] {
        if (c.runs == 2) timer.stop();
    })));
    ASSERT_TRUE(pumpUntil([&] { return c.released == 1; }));
    pumpFor(60);
    EXPECT_EQ(c.runs.load(), 2);
    EXPECT_FALSE(c.releasedDuringRun.load());

    // Starting again while running replaces the old timer instead of orphaning it.
    ProbeTask::Counters first, second;
    ASSERT_TRUE(timer.start(10, new ProbeTask(first)));
    ASSERT_TRUE(timer.start(10, new ProbeTask(second)));
    EXPECT_EQ(first.released.load(), 1);
    ASSERT_TRUE(pumpUntil([&] { return second.runs >= 2; }));
    EXPECT_EQ(first.runs.load(), 0);
    timer.stop();
}

TEST(WorkerThread, RunsItsTaskAndRefusesASecondStartUntilStopped) {
    ProbeTask::Counters c;
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    utility::WorkerThread worker;
    std::atomic<bool> finished{false};
    ASSERT_TRUE(worker.start(new ProbeTask(c, [&] {
        worker.stop(100);  // from its own thread: ignored, not a wait on itself and a self-termination
        WaitForSingleObject(gate, 10000);
        finished = true;
    })));
    ProbeTask::Counters refused;
    auto* extra = new ProbeTask(refused);
    EXPECT_FALSE(worker.start(extra));  // the task stays ours
    EXPECT_EQ(refused.released.load(), 0);
    extra->release();

    worker.requestStop();
    EXPECT_TRUE(worker.isStopRequested());
    SetEvent(gate);
    worker.stop(5000);
    EXPECT_EQ(c.runs.load(), 1);
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(c.released.load(), 1);
    EXPECT_NE(c.lastThread.load(), GetCurrentThreadId());
    EXPECT_FALSE(worker.hasThread());

    // Also refused once the thread has ended but before stop().
    ProbeTask::Counters again;
    ASSERT_TRUE(worker.start(new ProbeTask(again)));
    EXPECT_FALSE(worker.isStopRequested());  // start clears the flag
    pumpUntil([&] { return again.runs == 1; });
    Sleep(50);
    auto* late = new ProbeTask(refused);
    EXPECT_FALSE(worker.start(late));
    late->release();
    worker.stop(5000);
    EXPECT_EQ(again.released.load(), 1);
    CloseHandle(gate);
}

TEST(WorkerThread, StopLeavesAThreadThatOverrunsItsLimitToEndAndFreeItsTaskOnItsOwn) {
    ProbeTask::Counters c;
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;  // our own handle, so the ended thread can still be examined
    utility::WorkerThread worker;
    ASSERT_TRUE(worker.start(new ProbeTask(c, [&] {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        WaitForSingleObject(gate, INFINITE);
    })));
    ASSERT_TRUE(pumpUntil([&] { return c.runs == 1; }));
    Sleep(20);
    const DWORD before = GetTickCount();
    EXPECT_FALSE(worker.stop(200));
    EXPECT_LT(GetTickCount() - before, 2000u);
    EXPECT_FALSE(worker.hasThread());
    ASSERT_NE(thread, nullptr);
    // Not cut off: still running, its task still alive.
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(c.released.load(), 0);
    // The object may start another thread meanwhile.
    ProbeTask::Counters next;
    ASSERT_TRUE(worker.start(new ProbeTask(next)));
    EXPECT_TRUE(worker.stop(5000));
    EXPECT_EQ(next.released.load(), 1);

    SetEvent(gate);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(pumpUntil([&] { return c.released == 1; }));
    CloseHandle(thread);
    CloseHandle(gate);
}
