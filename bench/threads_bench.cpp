// Prints the dispatcher's post-to-run latency (a worker posts, the UI thread runs) and
// the XML parser's throughput on a 1 MiB language bundle.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/WorkerThread.h"
#include "platform/XmlDocument.h"
#include "platform/XmlParser.h"

namespace {

// With a frequency of 10,000,000, 25 ticks give 2.5 microseconds.
double ticksToMicros(LONGLONG ticks) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency.QuadPart);
}

LONGLONG now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// The worker posts one runnable, then waits on ran before posting the next, while this thread
// pumps messages; the runnable records the delay and signals ran. After the last round the worker
// posts WM_QUIT to end the pump.
void benchDispatcher() {
    common::initLog();
    utility::MainThreadDispatcher* dispatcher = utility::MainThreadDispatcher::instance();
    if (dispatcher == nullptr) {
        std::printf("dispatcher: could not be created\n");
        return;
    }
    constexpr int kRounds = 20000;
    std::vector<double> latencies;
    latencies.reserve(kRounds);
    // Auto-reset: each WaitForSingleObject consumes exactly one SetEvent, so the waits and the
    // posts stay paired.
    HANDLE ran = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const DWORD uiThread = GetCurrentThreadId();
    int owner = 0;

    utility::WorkerThread worker;
    if (!worker.start(makeFunctionRunable([&] {
            for (int i = 0; i < kRounds; ++i) {
                const LONGLONG posted = now();
                dispatcher->post(&owner, makeFunctionRunable([&, posted] {
                    // Only the UI thread appends to latencies; the sort below runs only after the
                    // pump has ended.
                    latencies.push_back(ticksToMicros(now() - posted));
                    SetEvent(ran);
                }));
                WaitForSingleObject(ran, INFINITE);  // one in flight: latency, not queueing
            }
            PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
        }))) {
        std::printf("dispatcher: worker could not start\n");
        return;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    worker.stop(5000);
    CloseHandle(ran);

    std::sort(latencies.begin(), latencies.end());
    // The index is truncated: with 20000 samples, q = 0.99 gives 0.99 × 19999 = 19799.01, so index
    // 19799.
    const auto at = [&](double q) { return latencies[static_cast<size_t>(q * (latencies.size() - 1))]; };
    std::printf("dispatcher post->run on UI thread (%zu posts, one in flight): median %.1f us, p99 %.1f us, max %.1f us\n",
                latencies.size(), at(0.5), at(0.99), latencies.back());
}

// Appends entries until the string reaches targetChars, so it overshoots by at most one entry.
// After entries 0, 50, 100 and so on, a comment is added, so the parser also meets comments,
// entities and non-ASCII text.
std::wstring makeBundle(size_t targetChars) {
    std::wstring xml = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Language lang=\"zh_CN\">\r\n";
    for (int i = 0; xml.size() < targetChars; ++i) {
        xml += L"  <String id=\"text_" + std::to_wstring(i) + L"\">&lt;u #666666&gt;\x8BB8\x53EF\x534F\x8BAE license " +
               std::to_wstring(i) + L"&lt;/u&gt; &amp; more words for a longer line</String>\r\n";
        if (i % 50 == 0) xml += L"  <!-- group " + std::to_wstring(i / 50) + L" -->\r\n";
    }
    xml += L"</Language>\r\n";
    return xml;
}

// Keeps the fastest of the rounds, in seconds, which filters out rounds slowed by outside
// activity.
template <class F>
double bestSeconds(int rounds, F&& f) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const LONGLONG start = now();
        f();
        best = std::min(best, ticksToMicros(now() - start) / 1e6);
    }
    return best;
}

void benchXml() {
    // 512 Ki wchar_t of 2 bytes each; mib is computed from the actual size, which ends slightly
    // above 1 MiB.
    const std::wstring bundle = makeBundle(512 * 1024);  // 1 MiB as UTF-16
    const double mib = static_cast<double>(bundle.size() * sizeof(wchar_t)) / (1024.0 * 1024.0);
    int elements = 0;
    bool ok = true;
    // parse runs before the && and is therefore always evaluated; ok stays false once any round
    // fails, in any of the three loops.
    const double parseOnly = bestSeconds(10, [&] {
        XmlParser parser;
        ok = parser.parse(bundle) && ok;
    });
    const double walkAll = bestSeconds(10, [&] {
        XmlParser parser;
        ok = parser.parse(bundle) && ok;
        // Moves to the root element and enters it, so the loop walks the root's String children.
        parser.nextElement();
        parser.enterElement();
        // Reset each round, so the printed count is that of one walk, not a total over all ten.
        elements = 0;
        while (parser.nextElement(L"String")) {
            parser.attributeValue(L"id");
            parser.elementText();
            ++elements;
        }
    });
    const double tree = bestSeconds(10, [&] {
        XmlDocument doc;
        ok = doc.loadFromString(bundle) && ok;
    });
    std::printf("xml bundle: %.2f MiB UTF-16, %d String elements, well formed: %s\n", mib, elements, ok ? "yes" : "NO");
    std::printf("xml parse (index only):            %7.1f MiB/s (%.2f ms)\n", mib / parseOnly, parseOnly * 1e3);
    std::printf("xml parse + id and text per String: %7.1f MiB/s (%.2f ms)\n", mib / walkAll, walkAll * 1e3);
    std::printf("xml loadFromString (full tree):     %7.1f MiB/s (%.2f ms)\n", mib / tree, tree * 1e3);
}

}  // namespace

int wmain() {
    benchDispatcher();
    benchXml();
    return 0;
}
