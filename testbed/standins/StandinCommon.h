// What every stand-in emulator program shares: where it lives, its arguments, the
// journal it appends to and the control settings a test leaves for it.
//
// Journal: one UTF-8 line per start, "<program file name>\t<argument text>" plus any
// extra fields, appended to %VELMAROK_STANDIN_JOURNAL% or, when that is not set, to
// "standin-journal.txt" in the program's own folder (a program started with another
// user's token gets no inherited environment, so the folder is the dependable place).
//
// A program may name another folder for both (setHomeFolder): the installer stand-in uses
// the folder it installs into, since it runs from a temporary folder of its own.
//
// Control: "standin.control" in the program's folder, lines "key=value"; a key may be
// given for one program only as "<base name>.key" ("qmplayer.run_ms=5000"), which wins.
// Keys: run_ms (how long to stay alive), exit_code. Environment variables
// VELMAROK_STANDIN_RUN_MS and VELMAROK_STANDIN_EXIT_CODE are used when the file says nothing.
#pragma once

#include <windows.h>

#include <string>

namespace standin {

std::wstring ownPath();
std::wstring ownFolder();        // with a trailing "\"
// Journal and control file are looked for in folder (with a trailing "\") from now on.
void setHomeFolder(const std::wstring& folder);
std::wstring ownFileName();      // "qmplayer.exe"
std::wstring ownBaseName();      // "qmplayer", lower case
// The command line after the program's own (quoted or bare) name and the blanks after it.
std::wstring argumentText();

void appendJournal(const std::wstring& fields);

// The control value for the key, or fallback.
long controlValue(const std::wstring& key, long fallback);

// Size and SHA-256 (lower-case hex) of a file; false when it cannot be read.
bool fileDigest(const std::wstring& path, unsigned long long& size, std::string& sha256);

std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);

// Stays alive for the control's run_ms (or the fallback), then returns the exit code.
int finish(long defaultRunMs);

}  // namespace standin
