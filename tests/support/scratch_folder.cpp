#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>

namespace vantor::test {

namespace {

// "Suite.Test" of the running test, usable in a file name; empty outside a test.
std::string RunningTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        return {};
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '-');  // parameterised tests: "Prefix/Suite.Name/Row"
#ifdef _WIN32
    // A whole path has at most 260 characters there, and the tests' file names come after it.
    constexpr size_t MaxLength = 100;
#else
    // A file name has at most 255 bytes; the pid and the unique letters need room too.
    constexpr size_t MaxLength = 160;
#endif
    if (name.size() > MaxLength)
        name.resize(MaxLength);
    return name;
}

#ifdef _WIN32
// The C runtime has no mkdtemp: six random letters, tried until a folder of that name is new.
std::filesystem::path MakeUniqueFolder(const std::string& pattern)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<size_t> letter(0, sizeof Letters - 2);
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        for (size_t i = name.size() - 6; i < name.size(); ++i)
            name[i] = Letters[letter(pick)];
        if (std::filesystem::create_directory(name, error))
            return name;
        if (error)
            break;
    }
    throw std::runtime_error("cannot make the scratch folder " + pattern + ": " +
                             (error ? error.message() : "every name tried exists"));
}
#else
std::filesystem::path MakeUniqueFolder(std::string pattern)
{
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make the scratch folder " + pattern + ": " +
                                 std::error_code(errno, std::generic_category()).message());
    return pattern;
}
#endif

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix)
{
#ifdef _WIN32
    std::string name = prefix + "-" + std::to_string(::_getpid());
#else
    std::string name = prefix + "-" + std::to_string(::getpid());
#endif
    if (const std::string test = RunningTestName(); !test.empty())
        name += "-" + test;
    path_ = MakeUniqueFolder((std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string());
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;  // a destructor must not throw; a leftover names its test
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vantor::test
