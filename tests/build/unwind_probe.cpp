// Linked like the shipped program. A length error raised inside the C++ library's string
// code, under a template frame of ours that has a copy to destroy, must reach the handlers
// here: each frame on the way needs its unwind entry, and the 32-bit link keeps entries
// only for the functions something calls. A missing or misplaced entry ends the process
// at the throw instead (exit code 3). The program calls only a few of std::wstring's
// members; the link map shows the others gone.
#include <exception>
#include <string>

namespace {

template <typename Text>
struct Holder {
    Text text;
    __attribute__((noinline)) void growTo(typename Text::size_type size) {
        Text copy = text;
        copy.reserve(size);
        text.swap(copy);
    }
};

}  // namespace

int main() {
    Holder<std::string> narrow{"narrow"};
    Holder<std::wstring> wide{L"wide"};
    int caught = 0;
    try {
        narrow.growTo(narrow.text.max_size() + 1);
    } catch (const std::exception&) {
        ++caught;
    }
    try {
        wide.growTo(wide.text.max_size() + 1);
    } catch (const std::exception&) {
        ++caught;
    }
    return caught == 2 && narrow.text == "narrow" && wide.text == L"wide" ? 0 : 1;
}
