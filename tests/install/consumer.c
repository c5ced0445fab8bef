/*
 * A program built outside the tree against the installed header and library, as a user would
 * build one. It prints the library's version and the file it was loaded from (so the test can
 * tell the installed copy from one in the build tree or elsewhere on the system), and shows that
 * a port that does not exist is refused with a reason while no port stays open.
 */
#define _GNU_SOURCE /* dl_iterate_phdr */
#include <link.h>
#include <stdio.h>
#include <string.h>

#include <vantor.h>

static int FindLibrary(struct dl_phdr_info* info, size_t size, void* data)
{
    const char** path = (const char**)data;
    (void)size;
    if (strstr(info->dlpi_name, "libVANTOR.so") != NULL) {
        *path = info->dlpi_name;
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    const char* missingPort = argc > 1 ? argv[1] : "/nonexistent/ttyVANTOR";
    const char* libraryPath = "(not found)";
    char reason[512];
    int failures = 0;

    dl_iterate_phdr(FindLibrary, &libraryPath);
    printf("version %s\n", GetVersion_VANTOR());
    printf("loaded from %s\n", libraryPath);

    if (IsOpen_VANTOR() != 0) {
        fprintf(stderr, "IsOpen_VANTOR() is 1 before any Open_VANTOR()\n");
        ++failures;
    }
    if (Open_VANTOR(missingPort, 9600) != 0) {
        fprintf(stderr, "Open_VANTOR(\"%s\") succeeded\n", missingPort);
        ++failures;
    }
    if (GetLastError_VANTOR(reason, sizeof reason) == 0) {
        fprintf(stderr, "no reason given for the refused open\n");
        ++failures;
    }
    if (IsOpen_VANTOR() != 0) {
        fprintf(stderr, "IsOpen_VANTOR() is 1 after a refused open\n");
        ++failures;
    }
    printf("refused open: %s\n", reason);
    Close_VANTOR();
    return failures == 0 ? 0 : 1;
}
