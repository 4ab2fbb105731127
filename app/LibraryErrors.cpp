// The C++ library's error reports (std::__throw_length_error and its kin, which its
// containers, strings, threads and locks call). libstdc++'s own versions throw
// std::length_error, std::system_error and the other std::logic_error and
// std::runtime_error types, whose constructors still carry the library's old
// reference-counted string, and with it a second copy of the whole string class (about
// 60 KB of the download). These throw the same condition, with its message, as an
// exception derived from std::exception: every handler of the program catches
// std::bad_alloc or std::exception, none a narrower library type, so each still catches
// what it caught, and an uncaught one ends the process as before. The allocation and
// cast failures throw their exact standard types, which need no strings.
#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class LibraryError : public std::exception {
public:
    explicit LibraryError(const char* what) noexcept : what_(what != nullptr ? what : "C++ library error") {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;  // the library passes literals
};

// The one report with arguments: an index past a size. The library's format uses only
// "%s", "%zu" and "%%"; the text is kept in the exception itself.
class FormattedLibraryError : public std::exception {
public:
    FormattedLibraryError(const char* format, va_list arguments) noexcept {
        std::size_t at = 0;
        const auto put = [this, &at](char c) {
            if (at + 1 < sizeof text_) text_[at++] = c;
        };
        for (const char* p = format != nullptr ? format : ""; *p != 0; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                const char* s = va_arg(arguments, const char*);
                for (; s != nullptr && *s != 0; ++s) put(*s);
                ++p;
            } else if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
                char digits[24];
                int n = 0;
                std::size_t value = va_arg(arguments, std::size_t);
                do {
                    digits[n++] = static_cast<char>('0' + value % 10);
                    value /= 10;
                } while (value != 0);
                while (n > 0) put(digits[--n]);
                p += 2;
            } else if (p[0] == '%' && p[1] == '%') {
                put('%');
                ++p;
            } else {
                put(*p);
            }
        }
        text_[at] = 0;
    }
    const char* what() const noexcept override { return text_; }

private:
    char text_[160] = {};
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* what) { throw LibraryError(what); }
void __throw_domain_error(const char* what) { throw LibraryError(what); }
void __throw_invalid_argument(const char* what) { throw LibraryError(what); }
void __throw_length_error(const char* what) { throw LibraryError(what); }
void __throw_out_of_range(const char* what) { throw LibraryError(what); }
void __throw_out_of_range_fmt(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const FormattedLibraryError error(format, arguments);
    va_end(arguments);
    throw error;
}
void __throw_runtime_error(const char* what) { throw LibraryError(what); }
void __throw_range_error(const char* what) { throw LibraryError(what); }
void __throw_overflow_error(const char* what) { throw LibraryError(what); }
void __throw_underflow_error(const char* what) { throw LibraryError(what); }
#ifndef VELMAROK_KEEP_LIBRARY_SYSTEM_ERROR
// Thread and lock failures: std::system_error would bring the same string class along.
// (A program that needs the library's error categories anyway, as the test framework
// does, keeps the library's version: the linker cannot take both.)
void __throw_system_error(int) { throw LibraryError("system error in a thread or lock"); }
#endif

}  // namespace std
