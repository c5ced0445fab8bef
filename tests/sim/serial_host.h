// The host end of a simulated serial device for tests, in plain POSIX calls: opens a path in raw
// mode, writes, and reads with a deadline (a guard against hanging, never a measurement).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::sim::testing_support {

class SerialHost {
public:
    explicit SerialHost(const std::string& path);
    ~SerialHost();
    SerialHost(const SerialHost&) = delete;
    SerialHost& operator=(const SerialHost&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& ErrorText() const { return error_; }
    bool Write(std::string_view bytes);
    // Reads until count bytes came or the deadline passed; returns what came.
    std::vector<uint8_t> Read(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10));
    void Close();

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace vantor::sim::testing_support
