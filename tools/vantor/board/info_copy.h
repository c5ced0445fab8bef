// The copy of the information memory that `program --keep-info` keeps on disk while the board's
// own is erased: should the job lose the board before writing it back, the copy is what is left
// of the calibration data, so it is on the disk before the erase is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

namespace vantor::cli {

// Beside the production log when there is one (the technician keeps that folder), else the
// user's state folder: $XDG_STATE_HOME/vantor, by default ~/.local/state/vantor
// (%LOCALAPPDATA%\vantor on Windows).
std::string InfoCopyFolder(const std::string& logFile);

// The bytes at address as a TI-TXT file in folder, named with the time and the port, written
// and flushed to the disk (the file and its folder entry) before it returns. False, with the
// reason, when the folder or the file cannot be made or written.
bool SaveInfoCopy(const std::string& folder, const std::string& port, uint32_t address,
                  const std::vector<uint8_t>& bytes, std::string& path, std::string& error);

bool RemoveInfoCopy(const std::string& path, std::string& error);

// The command that writes the copy back into the erased board on this port, through the same
// wiring, rate and patch. Its password is write's default, 32 x FF: that of an erased board.
std::string RestoreCommand(const RunOptions& options, const std::string& path);

}  // namespace vantor::cli
