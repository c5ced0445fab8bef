// Which reader an image file goes to. A format named by the user is taken as named; otherwise the
// file's first bytes tell it, and an extension that says another format is told, not guessed
// over: a file whose name and content disagree may be the wrong file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantor::imagecheck {

enum class ImageFormat { TiTxt, IntelHex, SRecord, Elf, Binary };

// "TI-TXT", "Intel HEX", "S-record", "ELF", "raw binary": for texts.
std::string_view FormatName(ImageFormat format);

// The format a user names: txt (ti-txt, titxt), hex (ihex, intel-hex), srec (s19, s-record, mot),
// elf, bin (binary); any case. Nothing for another word.
std::optional<ImageFormat> FormatNamed(std::string_view name);

// The format a file's extension stands for: .txt; .hex, .ihex, .ihx, .a43; .s19, .s28, .s37,
// .srec, .mot; .elf, .axf; .bin. Nothing for another extension or none (.out may be ELF or TI
// COFF, and some toolchains write ELF under names of their own).
std::optional<ImageFormat> FormatOfExtension(std::string_view path);

// What the first bytes of a file are: ELF's magic, TI COFF's header, an S-record's "S" and digit,
// Intel HEX's ":", TI-TXT's "@" (text formats after any leading white space).
enum class Content { TiTxt, IntelHex, SRecord, Elf, TiCoff, Unknown };
Content ContentOf(std::string_view bytes);

// The format to read bytes from the file at path as, when the user named none, into chosen.
// Returns the refusal, empty when a format was chosen: TI COFF by name, content that the
// extension contradicts, content and extension that tell nothing ("cannot tell").
std::string ChooseFormat(std::string_view bytes, std::string_view path, ImageFormat& chosen);

// The start of the refusal of a file whose format neither its content nor its name tells, so
// that callers can tell it from a damaged file.
inline constexpr const char* CannotTellText = "cannot tell the format";

}  // namespace vantor::imagecheck
