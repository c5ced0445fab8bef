// Port names as Windows spells them: COM10 and up exist only in the device namespace.
#include <gtest/gtest.h>

#include <string>

#include "serial/port_names.h"

namespace {

struct Name {
    const char* label;
    const char* given;
    const char* path;
};

class WindowsPortNames : public testing::TestWithParam<Name> {};

TEST_P(WindowsPortNames, MapToTheDevicePath)
{
    EXPECT_EQ(vantor::DevicePathForPortName(GetParam().given), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsPortNames,
                         testing::Values(Name{"Com1", "COM1", "COM1"}, Name{"Com9", "COM9", "COM9"},
                                         Name{"Com10", "COM10", "\\\\.\\COM10"},
                                         Name{"LowerCase", "com12", "\\\\.\\com12"},
                                         Name{"OtherDevice", "CNCA0", "\\\\.\\CNCA0"},
                                         Name{"DeviceNamespace", "\\\\.\\COM3", "\\\\.\\COM3"},
                                         Name{"WinePseudoTerminal", "Z:\\dev\\pts\\3", "Z:\\dev\\pts\\3"},
                                         Name{"ForwardSlashes", "Z:/dev/pts/4", "Z:/dev/pts/4"}, Name{"Empty", "", ""}),
                         [](const testing::TestParamInfo<Name>& row) { return std::string(row.param.label); });

}  // namespace
