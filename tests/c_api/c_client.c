/* A plain C client of the library: proves the headers are C and the library works without C++. */
#define _XOPEN_SOURCE 600
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vantor.h"
#include "vantor_additions.h"

static int failures = 0;

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);                                            \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

struct Counts {
    int texts;
    int dots;
    int progress;
    char lastText[256];
};

static void Deliver(void* user, uint32_t message, int32_t kind, const void* record)
{
    struct Counts* counts = (struct Counts*)user;
    CHECK(message == 1124);
    if (kind == NotifyText) {
        const NotifyTextRecord* r = (const NotifyTextRecord*)record;
        ++counts->texts;
        strncpy(counts->lastText, r->text, sizeof counts->lastText - 1);
    } else if (kind == NotifyLog) {
        const NotifyLogRecord* r = (const NotifyLogRecord*)record;
        if (strcmp(r->text, ".") == 0)
            ++counts->dots;
    } else if (kind == NotifyProgress) {
        ++counts->progress;
    }
}

int main(void)
{
    char error[1024] = "x";
    struct Counts counts;
    VantorWindow window;
    int master;
    memset(&counts, 0, sizeof counts);

    CHECK(GetLastError_VANTOR(error, sizeof error) == 0);
    CHECK(error[0] == '\0');
    CHECK(GetLastErrorKind_VANTOR() == VantorFailureNone);
    /* Before a port is open a call cannot work: a caller's fault, not the board's. */
    CHECK(PowerOn_VANTOR() == 0);
    CHECK(GetLastErrorKind_VANTOR() == VantorFailureUsage);
    CHECK(strcmp(GetVersion_VANTOR(), "01.03.01") == 0);

    master = posix_openpt(O_RDWR | O_NOCTTY);
    CHECK(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);

    window.deliver = Deliver;
    window.dispatch = NULL;
    window.message_box = NULL;
    window.user = &counts;
    RegisterHWND_VANTOR(&window, 1124, -1);

    CHECK(Open_VANTOR(ptsname(master), 9600) == 1);
    CHECK(IsOpen_VANTOR() == 1);
    CHECK(strcmp(counts.lastText, "Target powered down") == 0);
    CHECK(counts.dots == 1);
    CHECK(PowerOn_VANTOR() == 1);
    CHECK(strcmp(counts.lastText, "Target powered up") == 0);
    CHECK(counts.dots == 2);
    /* A pending stop request ends the next operation that talks to the target before it writes. */
    RequestStop_VANTOR();
    CHECK(InitializeTarget_VANTOR(1) == 0);
    CHECK(GetLastError_VANTOR(error, sizeof error) > 0 && strcmp(error, "Stopped on request") == 0);
    CHECK(GetLastErrorKind_VANTOR() == VantorFailureStopped);
    CHECK(counts.dots == 2);
    RequestStop_VANTOR();
    ClearStop_VANTOR();
    Close_VANTOR();
    CHECK(IsOpen_VANTOR() == 0);
    close(master);

    if (failures == 0)
        printf("C client: all checks passed\n");
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
