#include "command_line/options.h"

#include "command_line/argument_values.h"

namespace vantor::cli {

namespace {

CLI::Validator FrameSize()
{
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            if (!ParseNumber(text, 10, value) || !IsValidFrameSize(value))
                return "expected an even frame size from 2 to " + std::to_string(MaxFrameSize) + ", got " + text;
            text = std::to_string(value);
            return std::string();
        },
        "BYTES");
}

}  // namespace

const char* const WrongPasswordWarning =
    "A wrong password is refused (exit 5). On F2xx and some F4xx parts (loaders 2.x) a wrong password erases the "
    "whole flash: a verify against the wrong image, or info with the wrong password, erases such a board.";

CLI::Validator Address()
{
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            if (!ParseNumber(text, 16, value) || value > 0xFFFF)
                return std::string("expected a hexadecimal address from 0 to FFFF, got ") + text;
            text = std::to_string(value);
            return std::string();
        },
        "ADDRESS");
}

CLI::Validator LoaderAddress()
{
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            if (!ParseNumber(text, 16, value) || value >= PacketLoaderAddressEnd)
                return std::string("expected a hexadecimal address from 0 to FFFF (FFFFFF with --family 5xx, frxx "
                                   "or auto), got ") +
                       text;
            text = std::to_string(value);
            return std::string();
        },
        "ADDRESS");
}

void AddInfoAOption(CLI::App& command, Arguments& arguments)
{
    command.add_flag("--unlock-info-a", arguments.unlockInfoA,
                     "5xx/6xx parts: unlock information segment A (1980-19FF, calibration data) so that this command "
                     "may write or erase it; without it an image or bytes there are refused");
}

CLI::Validator Size()
{
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            if (!ParseNumber(text, 10, value) || value > 0x10000)
                return std::string("expected a byte count up to 65536, got ") + text;
            text = std::to_string(value);
            return std::string();
        },
        "SIZE");
}

CLI::Validator RangeAddress()
{
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            if (!ParseNumber(text, 16, value))
                return std::string("expected a hexadecimal address, got ") + text;
            text = std::to_string(value);
            return std::string();
        },
        "ADDRESS");
}

CLI::Validator RangeSize()
{
    return CLI::Validator(
        [](std::string& text) {
            uint32_t value = 0;
            if (!ParseNumber(text, 10, value))
                return std::string("expected a byte count, got ") + text;
            text = std::to_string(value);
            return std::string();
        },
        "SIZE");
}

void AddFrameSizeOption(CLI::App& command, Arguments& arguments)
{
    command
        .add_option("--frame-size", arguments.frameSize,
                    "data bytes a frame, even, up to " + std::to_string(MaxFrameSize) + " (default " +
                        std::to_string(DefaultFrameSize) + "; 128 for a target that needs smaller frames)")
        ->transform(FrameSize());
}

void AddPasswordOptions(CLI::App& command, Arguments& arguments)
{
    command.add_option("--password", arguments.password.hex, "the 32 password bytes in hexadecimal (default: 32 x FF)");
    command.add_option("--password-file", arguments.password.file,
                       "take the password from this image's vectors (FFE0-FFFF)");
}

void AddVerifyOptions(CLI::App& command, Arguments& arguments)
{
    auto* none = command.add_flag("--no-verify", arguments.noVerify, "do not verify the written frames");
    command
        .add_option("--verify", arguments.verifyMode,
                    "auto (default): the loader's own check of every write where it makes one (loaders from "
                    "1.40), else each frame read back; readback: always read back")
        ->check(CLI::IsMember({"auto", "readback"}))
        ->excludes(none);
}

}  // namespace vantor::cli
