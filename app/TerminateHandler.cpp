// The process's terminate handler. libstdc++'s default one names the uncaught exception's
// type, which links the whole C++ name demangler (tens of kilobytes) into the download.
// A GUI installer has no console to print that name to, so ending the process the same
// way the default handler does, without the text, loses nothing the user could see.
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    std::abort();
}

}  // namespace __gnu_cxx
