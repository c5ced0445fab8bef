#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "image/image_test_support.h"
#include "platform/text_file.h"

namespace vantor {
namespace {

using test::ReadWholeFile;
using test::ScratchFolder;
using test::WriteWholeFile;

std::vector<std::string> ReadAllLines(const std::string& path)
{
    CTextFile file;
    EXPECT_TRUE(file.Open(path, CTextFile::Mode::Read)) << file.ErrorText();
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadLine(line) == CTextFile::ReadStatus::Line)
        lines.push_back(line);
    return lines;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(TextFile, SplitsLinesAtLfAndCrLfAndStopsAtCtrlZ)
{
    const std::string longLine(65535, 'x');  // its CR ends the first read chunk, its LF starts the next
    const LineCase cases[] = {
        {"empty file", "", {}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"cr lf, last line without end", "a\r\nb", {"a", "b"}},
        {"lone cr stays in the line", "a\rb\r\n", {"a\rb"}},
        {"cr at the very end stays", "ab\r", {"ab\r"}},
        {"empty lines", "\n\r\nc\n", {"", "", "c"}},
        {"ctrl-z inside a line",
         std::string("ab\x1A"
                     "cd\nef\n"),
         {"ab"}},
        {"ctrl-z at a line start",
         std::string("ab\n\x1A"
                     "cd\n"),
         {"ab"}},
        {"cr lf split across reads", longLine + "\r\ny", {longLine, "y"}},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        const std::string path = dir / "lines.txt";
        WriteWholeFile(path, c.bytes);
        EXPECT_EQ(ReadAllLines(path), c.lines) << c.name;
    }
}

TEST(TextFile, WritesEveryLineFeedAsCrLfAndEmptiesAnExistingFile)
{
    ScratchFolder dir;
    const std::string path = dir / "out.txt";
    WriteWholeFile(path, "old contents that must go");
    CTextFile file;
    ASSERT_TRUE(file.Open(path, CTextFile::Mode::Write));
    EXPECT_TRUE(file.WriteString("a\nb"));
    EXPECT_TRUE(file.WriteString("\r\n\n"));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb\r\r\n\r\n");
}

TEST(TextFile, FileErrorTextsNameThePath)
{
    const std::pair<FileErrorCause, const char*> cases[] = {
        {FileErrorCause::None, "No error occurred."},
        {FileErrorCause::Generic, "An unknown error occurred while accessing p.txt."},
        {FileErrorCause::FileNotFound, "p.txt was not found."},
        {FileErrorCause::BadPath, "p.txt contains an invalid path."},
        {FileErrorCause::TooManyOpenFiles, "p.txt could not be opened because there are too many open files."},
        {FileErrorCause::AccessDenied, "Access to p.txt was denied."},
        {FileErrorCause::InvalidFile, "An invalid file handle was associated with p.txt."},
        {FileErrorCause::RemoveCurrentDir, "p.txt could not be removed because it is the current directory."},
        {FileErrorCause::DirectoryFull, "p.txt could not be created because the directory is full."},
        {FileErrorCause::BadSeek, "Seek failed on p.txt"},
        {FileErrorCause::HardIO, "A hardware I/O error was reported while accessing p.txt."},
        {FileErrorCause::SharingViolation, "A sharing violation occurred while accessing p.txt."},
        {FileErrorCause::LockViolation, "A locking violation occurred while accessing p.txt."},
        {FileErrorCause::DiskFull, "Disk full while accessing p.txt."},
        {FileErrorCause::EndOfFile, "An attempt was made to access p.txt past its end."},
    };
    for (const auto& [cause, text] : cases)
        EXPECT_EQ(FileErrorText(cause, "p.txt"), text);
}

TEST(TextFile, MapsErrnoToCauses)
{
    const std::pair<int, FileErrorCause> cases[] = {
        {0, FileErrorCause::None},
        {ENOENT, FileErrorCause::FileNotFound},
        {EACCES, FileErrorCause::AccessDenied},
        {EPERM, FileErrorCause::AccessDenied},
        {EISDIR, FileErrorCause::AccessDenied},
        {ENOSPC, FileErrorCause::DiskFull},
        {EMFILE, FileErrorCause::TooManyOpenFiles},
        {ENFILE, FileErrorCause::TooManyOpenFiles},
        {ENOTDIR, FileErrorCause::BadPath},
        {ENAMETOOLONG, FileErrorCause::BadPath},
        {EIO, FileErrorCause::HardIO},
        {EBADF, FileErrorCause::InvalidFile},
        {EINVAL, FileErrorCause::Generic},
    };
    for (const auto& [error, cause] : cases)
        EXPECT_EQ(FileErrorCauseFromErrno(error), cause) << "errno " << error;
}

TEST(TextFile, ReportsWhyAFileCannotBeUsed)
{
    ScratchFolder dir;
    const std::string missing = dir / "missing.txt";
    const std::string inMissingFolder = dir / "no-such-folder/file.txt";
    const std::string folder = dir / "";
    struct Case {
        std::string path;
        CTextFile::Mode mode;
        std::string text;
    } cases[] = {
        {missing, CTextFile::Mode::Read, missing + " was not found."},
        {inMissingFolder, CTextFile::Mode::Read, inMissingFolder + " contains an invalid path."},
        {inMissingFolder, CTextFile::Mode::Write, inMissingFolder + " contains an invalid path."},
        {folder, CTextFile::Mode::Read, "Access to " + folder + " was denied."},
        {folder, CTextFile::Mode::Write, "Access to " + folder + " was denied."},
    };
    for (const auto& c : cases) {
        CTextFile file;
        EXPECT_FALSE(file.Open(c.path, c.mode));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.ErrorText(), c.text);
    }
}

TEST(TextFile, ReportsTextLostOnTheWayToTheDisk)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that is always full, like /dev/full";
#endif
    CTextFile file;
    ASSERT_TRUE(file.Open("/dev/full", CTextFile::Mode::Write));
    file.WriteString("q\n");
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.ErrorText(), "Disk full while accessing /dev/full.");
}

TEST(TextFile, ReportsAReadFaultInsteadOfAnEarlyEnd)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file whose reads fail, like /proc/self/mem";
#endif
    // Offset 0 of a process's memory is never mapped: the read fails with EIO.
    CTextFile file;
    ASSERT_TRUE(file.Open("/proc/self/mem", CTextFile::Mode::Read));
    std::string line;
    EXPECT_EQ(file.ReadLine(line), CTextFile::ReadStatus::Error);
    EXPECT_EQ(file.ErrorText(), "A hardware I/O error was reported while accessing /proc/self/mem.");
}

}  // namespace
}  // namespace vantor
