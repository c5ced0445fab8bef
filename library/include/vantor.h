/*
 * vantor.h - programming MSP430 flash through the ROM bootstrap loader and a bootloader adapter.
 *
 * Every function returns 1 for success and 0 for failure unless it says otherwise; after a 0 the
 * reason is fetched with GetLastError_VANTOR. The library holds at most one open port per process
 * and serves one thread at a time. A call from a second thread while a call runs is refused at
 * once and changes nothing: it returns 0 (GetProcessorType_VANTOR: ""), and GetLastError_VANTOR
 * on that thread gives "<function>() refused: another thread's call is running" (for example
 * "RxData_VANTOR() refused: another thread's call is running") until that thread's next failure,
 * while the running call keeps its own text. Close_VANTOR and RegisterHWND_VANTOR then do nothing;
 * GetLastError_VANTOR itself gives "GetLastError_VANTOR() refused: another thread's call is
 * running" on a thread without a refusal of its own. IsOpen_VANTOR, GetVersion_VANTOR and the stop
 * functions of vantor_additions.h may be called from any thread at any time. The window's
 * callbacks run on the calling thread: a call from them is not refused, and must not be made
 * (see VantorWindow).
 * Texts the library returns stay owned by it. Nothing the library hands out has to be freed by
 * the caller.
 *
 * Pointer arguments: each function says which may be NULL. A NULL where one is required fails
 * with "<function>() called with a NULL <argument>" (for example "RxData_VANTOR() called with a
 * NULL buffer") and sends nothing; without an open port the "<function>() called prior to
 * Open_VANTOR()" text comes first.
 */
#ifndef VANTOR_H
#define VANTOR_H

#include <stdint.h>

#if defined(_WIN32) && defined(VANTOR_BUILDING_LIBRARY)
#define VANTOR_API __declspec(dllexport)
#elif defined(_WIN32)
#define VANTOR_API __declspec(dllimport)
#elif defined(VANTOR_BUILDING_LIBRARY)
#define VANTOR_API __attribute__((visibility("default")))
#else
#define VANTOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Notification kinds: the first argument of VantorWindow.deliver and the bits of the kind mask. */
enum {
    NotifyText = 1,    /* record: NotifyTextRecord */
    NotifyLog = 2,     /* record: NotifyLogRecord */
    NotifyProgress = 8 /* record: NotifyProgressRecord */
};

/* Sources of a NotifyLogRecord. The library sends only the first two. */
enum { NotifyLogUnspecified = 0, NotifyLogHost = 1, NotifyLogTarget = 2 };

/* Operation codes of a NotifyProgressRecord; positions run from 0 to range (always 100). */
enum {
    ProgressInitializeTarget = 201,
    ProgressResetTarget = 202,
    ProgressWriteFile = 203,
    ProgressReadFile = 204,
    ProgressVerifyFile = 205
};

/* File type codes of the file functions. */
enum { VantorFileTiTxt = 1, VantorFileIntelHex = 2 };

/* A status text. endOfLine 1: the line ends after the text; 0: later text continues the line. */
typedef struct NotifyTextRecord {
    int32_t endOfLine;
    const char* text;
} NotifyTextRecord;

/* A log text; the text carries its own line breaks. "." is sent once per serial write. */
typedef struct NotifyLogRecord {
    int32_t source;
    const char* text;
} NotifyLogRecord;

/* Progress of a long operation. */
typedef struct NotifyProgressRecord {
    int32_t operation;
    int32_t position;
    int32_t range;
} NotifyProgressRecord;

/*
 * The receiver of notifications, registered with RegisterHWND_VANTOR. The library keeps the
 * pointer, not a copy: the struct must live until another one is registered.
 *
 * deliver      called synchronously on the calling thread before the library goes on; the record
 *              and its text are valid only during the call (copy what you keep). May be NULL:
 *              notifications are then dropped.
 * dispatch     called while the library waits for serial input and during the adapter's pauses,
 *              about every 10 ms: handle at most maxEvents pending user-interface events and
 *              return how many were handled. May be NULL. Code run from here must not call back
 *              into the library (the stop functions of vantor_additions.h excepted).
 * message_box  shows a modal error box (caption, text). NULL: the text goes to stderr.
 * user         passed back unchanged as the first argument of every callback.
 */
typedef struct VantorWindow {
    void (*deliver)(void* user, uint32_t message, int32_t kind, const void* record);
    int (*dispatch)(void* user, int maxEvents);
    void (*message_box)(void* user, const char* caption, const char* text);
    void* user;
} VantorWindow;

/* ---- Library state, opening and closing ---- */

/* Opens the serial port (a path, "COMn" for /dev/ttyS<n-1>, a bare name under /dev, or
 * rfc2217://host:port) at the baud rate, 8E1, and powers the target down. An open port is closed
 * first. On failure no port is open afterwards. portName: must not be NULL; a NULL name fails at
 * once and leaves an open port as it was. */
VANTOR_API int Open_VANTOR(const char* portName, int32_t baudRate);

/* Powers the target down and closes the port; does nothing when no port is open. */
VANTOR_API void Close_VANTOR(void);

/* Remembers where notifications go: window, message number, and the mask of kinds to send (-1
 * for all). Applies to the open port at once and to every later Open_VANTOR. window: may be NULL
 * (no notifications, critical errors to stderr). */
VANTOR_API void RegisterHWND_VANTOR(const VantorWindow* window, uint32_t message, int32_t kindMask);

/* Copies the reason for the last failure into buffer, at most size - 1 characters plus a
 * terminating zero, and returns the number of characters copied. Size 0 writes nothing. buffer:
 * may be NULL, which copies nothing and returns 0; the text stays for a later call. */
VANTOR_API uint32_t GetLastError_VANTOR(char* buffer, uint32_t size);

/* 1 if a port is open, else 0. Any thread, any time; during another thread's Open_VANTOR or
 * Close_VANTOR either answer. */
VANTOR_API int IsOpen_VANTOR(void);

/* The library's version text, owned by the library. */
VANTOR_API const char* GetVersion_VANTOR(void);

/* Switch the target's supply on or off through the adapter. */
VANTOR_API int PowerOn_VANTOR(void);
VANTOR_API int PowerOff_VANTOR(void);

/* Reserved; always return 0. PortRx_VANTOR sets *count to 0. data and buffer are not used and
 * may be NULL; count may be NULL. */
VANTOR_API int PortTx_VANTOR(const uint8_t* data, uint32_t size);
VANTOR_API int PortRx_VANTOR(uint8_t* buffer, uint32_t size, uint32_t timeoutMs, int32_t* count);

/* ---- Adapter and target ---- */

/* Resets the adapter and reads its version and serial number. */
VANTOR_API int InitializeAdapter_VANTOR(void);

/* The adapter's version (major in the high byte) and serial number; 0 until InitializeAdapter
 * succeeded. Both are zeroed first. version, serialNumber: must not be NULL. */
VANTOR_API int GetAdapterInfo_VANTOR(uint16_t* version, uint32_t* serialNumber);

/* Starts the target's bootstrap loader; powerOffFirst 1 cycles the supply first. */
VANTOR_API int InitializeTarget_VANTOR(int32_t powerOffFirst);

/* Power-cycles the target so that it runs its own program. */
VANTOR_API int ResetTarget_VANTOR(void);

/* Samples the target signal (1: CTS inactive, 0: CTS active); *signal is zeroed first. signal:
 * must not be NULL. */
VANTOR_API int PollTargetSignal_VANTOR(int32_t* signal);

/* ---- Bootstrap loader: erase, password, memory ----
 * The bootstrap loader reaches addresses 0x0000 to 0xFFFF: an address, or a range from address
 * over size bytes, that goes past 0xFFFF is refused before anything is sent. The bootstrap loader
 * takes memory commands only after it has accepted the password (SetPasswordData_VANTOR). */

/* Erases all flash, after which the password is 32 bytes 0xFF. */
VANTOR_API int MassErase_VANTOR(void);

/* Copies the 32 bytes of the password last accepted (32 x 0xFF after InitializeTarget) into
 * buffer, which must hold 32 bytes; *count is the number copied (written while a port is open).
 * buffer: must not be NULL. count: may be NULL. */
VANTOR_API int GetPasswordData_VANTOR(uint8_t* buffer, uint32_t size, int32_t* count);

/* Reads size bytes (at most 255) at address into buffer; *received is zeroed first and is size
 * on success. The answer's checksum is checked. buffer: must not be NULL. received: may be
 * NULL. */
VANTOR_API int RxData_VANTOR(uint32_t address, uint8_t* buffer, uint32_t size, uint32_t* received);

/* Writes size bytes (even, at most 250) at address; a non-zero verify reads them back and
 * compares. data: must not be NULL. */
VANTOR_API int TxData_VANTOR(uint32_t address, const uint8_t* data, uint32_t size, int32_t verify);

/* Reads size bytes (at most 255) at address and compares them with data; the text names the
 * first difference. data: must not be NULL. */
VANTOR_API int VerifyData_VANTOR(uint32_t address, const uint8_t* data, uint32_t size);

/* Erases the flash segment that holds address. */
VANTOR_API int SectorErase_VANTOR(uint32_t address);

/* Makes the bootstrap loader continue at address. */
VANTOR_API int LoadPC_VANTOR(uint32_t address);

/* The bootstrap loader's version as read by the last password step; 0.0 before. major, minor:
 * must not be NULL. */
VANTOR_API int GetBootloaderVersion_VANTOR(uint8_t* major, uint8_t* minor);

/* The processor type read by the last password step ("F149"), "" before or without a port.
 * Owned by the library; valid until the next power, adapter or target command or Close. */
VANTOR_API const char* GetProcessorType_VANTOR(void);

/* ---- Image files (fileType: VantorFileTiTxt or VantorFileIntelHex) ----
 * The image is read (or created) for the call and released afterwards. The target must be
 * initialised and unlocked first. Image bytes must lie below 0x10000. A file to be read must be a
 * regular file: a directory, device or pipe is refused at once. */

/* Writes the image file into the target; a non-zero verify reads every frame back and compares
 * it. path: must not be NULL. */
VANTOR_API int WriteFile_VANTOR(const char* path, int32_t fileType, int32_t verify);

/* Compares the target with the image file; the text names the first differing address. path:
 * must not be NULL. */
VANTOR_API int VerifyFile_VANTOR(const char* path, int32_t fileType);

/* Reads size bytes of target memory at address into a new image file at path; the range must
 * end at 0x10000 at the latest. path: must not be NULL. */
VANTOR_API int ReadFile_VANTOR(const char* path, int32_t fileType, uint32_t address, uint32_t size);

/* ---- Password and patch ---- */

/* Reads a TI-TXT patch file for bootstrap loaders up to version 1.10 (replaces any earlier one).
 * path: must not be NULL. */
VANTOR_API int SetPatchFile_VANTOR(const char* path);

/* 1 if the bootstrap loader version last read needs the patch (also before it was read: 0.0). */
VANTOR_API int IsPatchRequired_VANTOR(void);

/* Unlocks the bootstrap loader with the 32 password bytes (the target's vectors 0xFFE0-0xFFFF),
 * reads the processor type and version, and loads the patch where the version needs it.
 * password: must not be NULL. */
VANTOR_API int SetPasswordData_VANTOR(const uint8_t* password);

/* As SetPasswordData_VANTOR with the bytes the image file holds at 0xFFE0-0xFFFF (0xFF where it
 * holds none). path: must not be NULL. */
VANTOR_API int SetPasswordFile_VANTOR(const char* path, int32_t fileType);

#ifdef __cplusplus
}
#endif

#endif /* VANTOR_H */
