// The shipped program's own C++ library error reports: every condition the library
// reports still arrives where the program's handlers look (std::exception, and
// std::bad_alloc for memory), with the library's message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

TEST(LibraryErrors, EveryReportIsAStdExceptionWithItsMessage) {
    const struct {
        const char* name;
        std::function<void()> fault;
        const char* message;  // a part of what() the library passes
    } cases[] = {
        {"vector::at past the end", [] { std::vector<int>(2).at(5); }, "vector"},
        {"string::substr past the end", [] { (void)std::string("ab").substr(9); },
         "basic_string::substr: __pos (which is 9) > this->size() (which is 2)"},
        {"string longer than it can be", [] { std::string().reserve(std::string().max_size() + 1); }, "basic_string"},
        {"number that is no number", [] { (void)std::stoi("velmarok"); }, "stoi"},
        {"number out of range", [] { (void)std::stoi("99999999999999999999"); }, "stoi"},
        {"empty function called", [] { std::function<void()>()(); }, nullptr},
    };
    for (const auto& c : cases) {
        bool caught = false;
        try {
            c.fault();
        } catch (const std::exception& e) {
            caught = true;
            ASSERT_NE(nullptr, e.what()) << c.name;
            if (c.message != nullptr) {
                EXPECT_NE(nullptr, std::strstr(e.what(), c.message)) << c.name << ": " << e.what();
            }
        }
        EXPECT_TRUE(caught) << c.name;
    }
}

TEST(LibraryErrors, MemoryFailuresStayBadAlloc) {
    EXPECT_THROW(std::vector<char>(std::vector<char>().max_size()), std::bad_alloc);
    std::allocator<long long> allocator;
    const std::size_t tooMany = std::allocator_traits<std::allocator<long long>>::max_size(allocator) + 1;
    EXPECT_THROW((void)allocator.allocate(tooMany), std::bad_alloc);
}

}  // namespace
