// A line-oriented text file with the line conventions of the image files and the event log, and
// the file-error texts users see when a file cannot be opened, read or written.
//
// Reading: LF and CR LF end a line (a lone CR stays in the line), the line end is not returned, a
// last line without a line end is still returned, and a Ctrl-Z byte (0x1A) ends the file.
// Writing: every "\n" in the text is written as CR LF; nothing else is changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// Why a file operation failed, in the terms of the texts below.
enum class FileErrorCause {
    None,
    Generic,
    FileNotFound,
    BadPath,
    TooManyOpenFiles,
    AccessDenied,
    InvalidFile,
    RemoveCurrentDir,
    DirectoryFull,
    BadSeek,
    HardIO,
    SharingViolation,
    LockViolation,
    DiskFull,
    EndOfFile,
    NotRegularFile  // a device, pipe or socket where a file to read was expected
};

FileErrorCause FileErrorCauseFromErrno(int error);

// The user's text for a cause, naming the file: FileErrorText(FileNotFound, "a.txt") is
// "a.txt was not found."
std::string FileErrorText(FileErrorCause cause, const std::string& path);

class CTextFile {
public:
    enum class Mode {
        Read,  // the file must exist
        Write  // created, or emptied if it exists
    };

    enum class ReadStatus {
        Line,  // a line was returned
        End,   // end of file or Ctrl-Z
        Error  // a read fault; ErrorText() says which
    };

    CTextFile() = default;
    ~CTextFile();  // closes without reporting; call Close to learn whether buffered text reached the file
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    // Opens the path; an open file is closed first. On failure ErrorText() names the path.
    bool Open(const std::string& path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }

    ReadStatus ReadLine(std::string& line);

    // The rest of the file as it is, for formats that are not lines of text: line ends and Ctrl-Z
    // are kept. Stops after limit + 1 bytes, so that a caller can tell a file longer than limit
    // without reading all of it. false on a read fault; ErrorText() says which.
    bool ReadRest(std::string& bytes, size_t limit);

    // Buffers the text. After the first write fault every later write fails at once and the
    // fault's text stays in ErrorText().
    bool WriteString(std::string_view text);
    bool Flush();

    // Writes what is buffered and closes. false if anything written since Open was lost.
    bool Close();

    const std::string& ErrorText() const { return errorText_; }

private:
    bool Fail(int error);
    bool FillBuffer();
    bool WriteOut(const char* data, size_t size);

    int fd_ = -1;
    Mode mode_ = Mode::Read;
    std::string path_;
    std::string errorText_ = FileErrorText(FileErrorCause::None, std::string());
    bool failed_ = false;
    bool ended_ = false;        // Ctrl-Z or end of file seen
    std::vector<char> buffer_;  // read: bytes not yet returned; write: bytes not yet written
    size_t readPos_ = 0;
};

}  // namespace vantor
