// Drives real skinned windows as a user would: a control found by name in a window is
// clicked at its centre with mouse messages, keys arrive as key messages through the
// message loop, and the loop is pumped the way the installer pumps it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/Control.h"

namespace windriver {

// The control of that name in the skinned window hWnd; null when there is none.
ui::CControlUI* findControl(HWND hWnd, const wchar_t* name);
// Moves the mouse onto the control's centre, presses and releases the left button
// there. False (and nothing sent) when the control is missing or hidden, or when the
// window is disabled or hidden: the system would not hand it the mouse either.
bool clickControl(HWND hWnd, const wchar_t* name);
// The same for a control found another way (the unnamed buttons of a message box).
bool clickControl(HWND hWnd, ui::CControlUI* control);
// The first visible control showing exactly this text; null when there is none.
ui::CControlUI* findControlByText(HWND hWnd, const wchar_t* text);
// Posts a key press (down and up) to the window and lets the message loop take it.
void pressKey(HWND hWnd, UINT virtualKey);

// Runs the installer's message loop body for a while. A WM_QUIT is taken off the queue
// and remembered (quitSeen).
void pump(DWORD ms);
// Pumps until the condition holds or the time is up; answers the condition.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// A WM_QUIT came through the loop since the last reset.
bool quitSeen();
void resetQuit();

// The visible top-level windows of this thread with the class name.
std::vector<HWND> threadWindows(const wchar_t* className);
// The first of them; null if none.
HWND findThreadWindow(const wchar_t* className);

}  // namespace windriver
