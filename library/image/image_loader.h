// Makes the image file object for a file type code and opens it on a path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image/hex_image_file.h"

namespace vantor {

// Receives the "\nRead %04lX bytes from %s" announcement of a successful open.
using ImageAnnouncer = std::function<void(const std::string& text)>;

// fileType VantorFileTiTxt (vantor.h) makes a TI-TXT file, VantorFileIntelHex an Intel HEX file,
// VantorFileSRecord (vantor_additions.h) an S-record file and VantorFileElf an ELF file, which is
// only read: with readFlag other than 1 it is refused.
// readFlag exactly 1 reads the file now; anything else opens an empty image bound to the path (the
// file is not touched). reportFlag exactly 1 passes the announcement to announce (when set) after
// a successful open.
// Returns the open image, owned by the caller, who closes it when done; or nullptr, with the
// reason in errorText ("Unrecognized file type %d", a file-error text naming the path,
// "Error parsing line %d\n%s\n%s", or for the further types the strict reader's refusal).
// errorText is left alone on success.
std::unique_ptr<CHexImageFile> OpenImageFile(const std::string& path, int32_t fileType, int32_t reportFlag,
                                             int32_t readFlag, std::string& errorText,
                                             const ImageAnnouncer& announce = {});

}  // namespace vantor
