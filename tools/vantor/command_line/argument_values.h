// Values as the command line writes them: addresses in hexadecimal (1000 or 0x1000), sizes and
// rates in decimal unless written 0x...., bytes and passwords in hexadecimal, image formats by
// name or by the file's extension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "image_check/image_format.h"

namespace vantor::cli {

// Up to eight digits in base (16 after a 0x prefix, whatever base says); false for anything else.
bool ParseNumber(const std::string& text, int base, uint32_t& value);

// The file type of an image file vantor writes (read): from --format (txt, hex) or else from the
// file's extension; 0 when neither says TI-TXT or Intel HEX.
int ChooseFileType(const std::string& format, const std::string& path);

// How an image file that vantor reads is to be read, from --format and --base: a named format, or
// none (its content tells, checked against its extension). Returns the usage refusal, empty when
// the command line says enough: a raw binary only with --format bin and --base.
std::string ChooseImageFormat(const std::string& format, const std::optional<uint32_t>& base, const std::string& path,
                              std::optional<imagecheck::ImageFormat>& chosen);

// 32 password bytes from hex text; separators (blanks, ':', ',', '-') between bytes are allowed.
std::optional<Password> ParsePassword(const std::string& text);
// Hex bytes from text, as for the password but of any count.
std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& text);

}  // namespace vantor::cli
