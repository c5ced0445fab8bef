#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
    // A file name has at most 255 bytes; the pid and the unique letters need room too.
    constexpr size_t MaxLength = 160;
    if (name.size() > MaxLength)
        name.resize(MaxLength);
    return name;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix)
{
    std::string name = prefix + "-" + std::to_string(::getpid());
    if (const std::string test = RunningTestName(); !test.empty())
        name += "-" + test;
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make the scratch folder " + pattern + ": " +
                                 std::error_code(errno, std::generic_category()).message());
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;  // a destructor must not throw; a leftover names its test
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vantor::test
