// The few Win32 types, constants and text functions the parsers use, for building them
// natively on Linux under the fuzzer. Only what those units touch is here; the text
// functions follow the Windows behaviour the parsers rely on (UTF-16 units, U+FFFD for
// invalid UTF-8, 0 when the output does not fit). The system code page is taken as
// Latin-1: every byte one unit, as a single-byte code page does.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cwchar>

// Fixed-width types keep DWORD and LONG at 32 bits on Linux, where long is 64 bits, so the header
// structs match the on-disk layout.
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef std::size_t SIZE_T;
typedef long long LONGLONG;
typedef unsigned long long ULONGLONG;
typedef char CHAR;
// wchar_t is 32 bits natively, yet the text functions still fill it with UTF-16 units.
typedef wchar_t WCHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;
typedef BOOL* LPBOOL;

#ifndef TRUE
// Defined only when absent, to avoid redefinition by other headers.
#define TRUE 1
#define FALSE 0
#endif

// Every code page other than CP_UTF8 takes the single-byte path in the text functions.
#define CP_ACP 0
#define CP_UTF8 65001
#define LOWORD(l) ((WORD)(((DWORD)(l)) & 0xFFFF))
#define HIWORD(l) ((WORD)((((DWORD)(l)) >> 16) & 0xFFFF))
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_INVALID_DATA 13L

// Defined in Win32Text.cpp; sizes count units or bytes, and 0 means failure or, for an output size
// of 0, a size query.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int units);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int units, LPSTR out, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefault);
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
DWORD CharUpperBuffW(LPWSTR text, DWORD length);
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _vscwprintf(const wchar_t* format, va_list args);
int _vsnwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list args);

// ---- PE image headers (the on-disk layout) ----

#define IMAGE_DOS_SIGNATURE 0x5A4D
#define IMAGE_NT_SIGNATURE 0x00004550
#define IMAGE_NT_OPTIONAL_HDR32_MAGIC 0x10b
#define IMAGE_NT_OPTIONAL_HDR64_MAGIC 0x20b
#define IMAGE_NUMBEROF_DIRECTORY_ENTRIES 16
// Index of the certificate table in DataDirectory: its entry lies 4 * 8 = 32 bytes into the array,
// at 96 + 32 = 128 into a 32-bit optional header.
#define IMAGE_DIRECTORY_ENTRY_SECURITY 4

#pragma pack(push, 2)
// Packed to 2 as the on-disk DOS header is; e_lfanew at 0x3C gives the offset of the PE headers.
struct IMAGE_DOS_HEADER {
    WORD e_magic, e_cblp, e_cp, e_crlc, e_cparhdr, e_minalloc, e_maxalloc, e_ss, e_sp, e_csum, e_ip, e_cs,
        e_lfarlc, e_ovno;
    WORD e_res[4];
    WORD e_oemid, e_oeminfo;
    WORD e_res2[10];
    LONG e_lfanew;
};
#pragma pack(pop)

struct IMAGE_FILE_HEADER {
    WORD Machine, NumberOfSections;
    DWORD TimeDateStamp, PointerToSymbolTable, NumberOfSymbols;
    WORD SizeOfOptionalHeader, Characteristics;
};

struct IMAGE_DATA_DIRECTORY {
    DWORD VirtualAddress, Size;
};

// The 32-bit form has BaseOfData and 32-bit ImageBase and stack and heap sizes, putting
// DataDirectory at 96.
struct IMAGE_OPTIONAL_HEADER32 {
    WORD Magic;
    BYTE MajorLinkerVersion, MinorLinkerVersion;
    DWORD SizeOfCode, SizeOfInitializedData, SizeOfUninitializedData, AddressOfEntryPoint, BaseOfCode, BaseOfData,
        ImageBase, SectionAlignment, FileAlignment;
    WORD MajorOperatingSystemVersion, MinorOperatingSystemVersion, MajorImageVersion, MinorImageVersion,
        MajorSubsystemVersion, MinorSubsystemVersion;
    DWORD Win32VersionValue, SizeOfImage, SizeOfHeaders, CheckSum;
    WORD Subsystem, DllCharacteristics;
    DWORD SizeOfStackReserve, SizeOfStackCommit, SizeOfHeapReserve, SizeOfHeapCommit, LoaderFlags,
        NumberOfRvaAndSizes;
    IMAGE_DATA_DIRECTORY DataDirectory[IMAGE_NUMBEROF_DIRECTORY_ENTRIES];
};

#pragma pack(push, 4)
// The 64-bit form drops BaseOfData and widens ImageBase and the stack and heap sizes, moving
// DataDirectory to 112.
struct IMAGE_OPTIONAL_HEADER64 {
    WORD Magic;
    BYTE MajorLinkerVersion, MinorLinkerVersion;
    DWORD SizeOfCode, SizeOfInitializedData, SizeOfUninitializedData, AddressOfEntryPoint, BaseOfCode;
    ULONGLONG ImageBase;
    DWORD SectionAlignment, FileAlignment;
    WORD MajorOperatingSystemVersion, MinorOperatingSystemVersion, MajorImageVersion, MinorImageVersion,
        MajorSubsystemVersion, MinorSubsystemVersion;
    DWORD Win32VersionValue, SizeOfImage, SizeOfHeaders, CheckSum;
    WORD Subsystem, DllCharacteristics;
    ULONGLONG SizeOfStackReserve, SizeOfStackCommit, SizeOfHeapReserve, SizeOfHeapCommit;
    DWORD LoaderFlags, NumberOfRvaAndSizes;
    IMAGE_DATA_DIRECTORY DataDirectory[IMAGE_NUMBEROF_DIRECTORY_ENTRIES];
};
#pragma pack(pop)

// These pin the offsets the parsers and tests compute by hand (0x3C, 96, 112), so a layout change
// stops the build.
static_assert(sizeof(IMAGE_DOS_HEADER) == 64 && offsetof(IMAGE_DOS_HEADER, e_lfanew) == 0x3C, "DOS header");
static_assert(sizeof(IMAGE_FILE_HEADER) == 20, "file header");
static_assert(offsetof(IMAGE_OPTIONAL_HEADER32, NumberOfRvaAndSizes) == 92 &&
                  offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) == 96,
              "32-bit optional header");
static_assert(offsetof(IMAGE_OPTIONAL_HEADER64, NumberOfRvaAndSizes) == 108 &&
                  offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory) == 112,
              "64-bit optional header");
