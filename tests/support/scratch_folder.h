// A folder of one test's own under the system's temporary folder, removed with everything in it
// when the object goes. Its name carries the process id and the running test, so that parallel
// runs never share a folder and a leftover names the test that made it.
#pragma once

#include <filesystem>
#include <string>

namespace vantor::test {

class ScratchFolder {
public:
    // Makes "<prefix>-<pid>-<Suite.Test>-XXXXXX" (X: unique letters, mkdtemp's on POSIX). Throws
    // std::runtime_error when the folder cannot be made.
    explicit ScratchFolder(const std::string& prefix = "vantor");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace vantor::test
