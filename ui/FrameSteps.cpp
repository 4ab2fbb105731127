/*
 * Gathers one frame's cost on the thread that called Reset. Step objects add the time spent in
 * each kind of step, and nested Paint objects split each control's paint into its own time and its
 * children's. The five longest own paints are kept in order. Under Wine, Reset and Describe also
 * read the thread's scheduler and page-fault counters. Describe formats all of it into one line.
 * Timing happens only when On() is true and only on the frame's thread.
 */
#include "ui/FrameSteps.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/File.h"
#include "ui/Control.h"

namespace ui {

namespace {

constexpr int kNamed = 5;  // the controls a frame's line names

// Under Wine on Linux the thread's own counters tell a frame that worked from one that
// waited: its time on a processor and waiting for one, and the page faults that had to
// read from disk. Elsewhere the files do not exist and the frame's line says nothing.
struct ThreadCounters {
    bool ok = false;
    unsigned long long runNs = 0, waitNs = 0, minorFaults = 0, majorFaults = 0;
};

// Reads at most size - 1 bytes and always terminates the text. An empty or missing file counts as
// failure.
bool readText(const wchar_t* path, char* text, DWORD size) {
    utility::ufile::File file;
    if (!file.openRead(path)) return false;
    const DWORD got = file.read(text, size - 1);
    text[got] = '\0';
    return got > 0;
}

// The field-th (from 0) of the blank-separated fields of text, as a number.
unsigned long long fieldOf(const char* text, int field) {
    // For example, "123 456 7" with field 1 skips "123" and the blanks after it and gives 456. A
    // missing field gives 0.
    for (; field > 0 && *text != '\0'; --field) {
        while (*text != '\0' && *text != ' ') ++text;
        while (*text == ' ') ++text;
    }
    unsigned long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<unsigned>(*text - '0');
    return value;
}

ThreadCounters readCounters() {
    ThreadCounters c;
    char text[512];
    if (!readText(L"Z:\\proc\\thread-self\\schedstat", text, sizeof(text))) return c;
    c.runNs = fieldOf(text, 0);
    c.waitNs = fieldOf(text, 1);
    // After the name in parentheses: state, ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt, majflt.
    const char* rest = readText(L"Z:\\proc\\thread-self\\stat", text, sizeof(text)) ? std::strrchr(text, ')') : nullptr;
    if (rest == nullptr || rest[1] != ' ') return c;
    // Counted from the state field as 0, field 7 is minflt and field 9 is majflt.
    c.minorFaults = fieldOf(rest + 2, 7);
    c.majorFaults = fieldOf(rest + 2, 9);
    c.ok = true;
    return c;
}

struct Gathered {
    ThreadCounters started;
    double kindMs[FrameSteps::kKinds] = {};
    int kindCount[FrameSteps::kKinds] = {};
    int painted = 0;
    double children = 0;  // paints of the children of the control being painted
    const CControlUI* longest[kNamed] = {};
    double longestMs[kNamed] = {};
};

Gathered g_frame;
// A Step or Paint created on any other thread is not timed.
DWORD g_frameThread = 0;  // pictures are decoded on workers too: only the frame's thread counts

double msSince(const LARGE_INTEGER& started) {
    static LARGE_INTEGER frequency{};
    // The frequency is queried on the first call and kept.
    if (frequency.QuadPart == 0) ::QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - started.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

double FrameSteps::Threshold() {
    static const double threshold = [] {
        wchar_t value[16] = {};
        // Read once per process. A missing, zero, negative or non-numeric value gives 0.
        if (::GetEnvironmentVariableW(L"VELMAROK_FRAME_STEPS", value, 16) == 0) return 0.0;
        const int ms = _wtoi(value);
        return ms > 0 ? static_cast<double>(ms) : 0.0;
    }();
    return threshold;
}

FrameSteps::Step::Step(Kind kind) : kind_(kind) {
    // When this does not run, started_ keeps whatever value the member started with, and the
    // destructor treats a zero start as not timed.
    if (On() && ::GetCurrentThreadId() == g_frameThread) ::QueryPerformanceCounter(&started_);
}

FrameSteps::Step::~Step() {
    if (started_.QuadPart == 0) return;
    g_frame.kindMs[kind_] += msSince(started_);
    ++g_frame.kindCount[kind_];
}

FrameSteps::Paint::Paint(const CControlUI* control) : control_(control) {
    if (!On() || ::GetCurrentThreadId() != g_frameThread) return;
    // The enclosing paint's child total is set aside, so that children records only this control's
    // children.
    outerChildren_ = g_frame.children;
    g_frame.children = 0;
    ::QueryPerformanceCounter(&started_);
}

FrameSteps::Paint::~Paint() {
    if (started_.QuadPart == 0) return;
    const double total = msSince(started_);
    double own = total - g_frame.children;
    // The enclosing paint sees all of this control's time as child time. For example, a parent
    // taking 10 ms whose child took 6 ms has 4 ms of its own.
    g_frame.children = outerChildren_ + total;
    ++g_frame.painted;
    // Finds the first slot this paint beats and shifts the later ones down by one. For example,
    // {5,3,2,0,0} with 4 becomes {5,4,3,2,0}.
    for (int i = 0; i < kNamed; ++i) {
        if (own <= g_frame.longestMs[i]) continue;
        const CControlUI* control = control_;
        // The shift stops at the first empty slot, so the slots hold no gaps.
        for (int j = i; j < kNamed && control != nullptr; ++j) {
            const CControlUI* movedControl = g_frame.longest[j];
            const double movedMs = g_frame.longestMs[j];
            g_frame.longest[j] = control;
            g_frame.longestMs[j] = own;
            control = movedControl;
            own = movedMs;
        }
        break;
    }
}

void FrameSteps::Reset() {
    // Must run on the frame's thread at the start of the frame; until it runs, no thread's Steps
    // or Paints are timed.
    g_frame = Gathered{};
    g_frame.started = readCounters();
    g_frameThread = ::GetCurrentThreadId();
}

void FrameSteps::Describe(wchar_t* out, size_t size) {
    if (size == 0) return;
    int used = std::swprintf(out, size, L"%d controls painted", g_frame.painted);
    const ThreadCounters now = readCounters();
    // A negative or truncating swprintf stops all later appends, so out holds at most what fitted.
    if (g_frame.started.ok && now.ok && used > 0 && static_cast<size_t>(used) < size) {
        used += std::swprintf(out + used, size - used,
                              L" (thread on a processor %.1f ms, waiting for one %.1f ms, page faults %llu, from disk %llu)",
                              static_cast<double>(now.runNs - g_frame.started.runNs) / 1e6,
                              static_cast<double>(now.waitNs - g_frame.started.waitNs) / 1e6,
                              now.minorFaults - g_frame.started.minorFaults, now.majorFaults - g_frame.started.majorFaults);
    }
    // The control's name is printed when it has one, else its class.
    for (int i = 0; i < kNamed && g_frame.longest[i] != nullptr && used > 0 && static_cast<size_t>(used) < size; ++i) {
        const CWideString name = g_frame.longest[i]->GetName();
        used += std::swprintf(out + used, size - used, L"%ls %ls %.1f", i == 0 ? L", longest own paints:" : L",",
                              name.IsEmpty() ? g_frame.longest[i]->GetClass() : name.GetData(),
                              g_frame.longestMs[i]);
    }
    // One label per Kind, in the order of the Kind values.
    static const wchar_t* const kinds[kKinds] = {L"decoded", L"resampled", L"texts laid out", L"BeginPaint/EndPaint",
                                                       L"hand-overs to the present thread"};
    for (int k = 0; k < kKinds && used > 0 && static_cast<size_t>(used) < size; ++k) {
        used += std::swprintf(out + used, size - used, L"; %d %ls %.1f ms", g_frame.kindCount[k], kinds[k],
                              g_frame.kindMs[k]);
    }
}

}  // namespace ui
